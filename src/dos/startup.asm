; The start-up code at the image's start, the main routine at the start of
; the viewer region (both in the program's own segment), and the code
; segment's entry. Then the viewer's start, GoHome and Quit.
cpu 8086
bits 16
%include "program.inc"

extern tildoc_code_paragraphs, RunMainLoop, PlaceCursor, BiosScroll, HexValue
global tildoc_startup, tildoc_terminate_stub, tildoc_main_routine
global tildoc_code_entry, tildoc_program_segment, tildoc_code_size
global ViewerMain, ApplyLeadingColour, GoHome, Quit

section .startup progbits alloc exec
tildoc_startup:
        mov sp, initial_stack_pointer
        call tildoc_main_routine
        mov ax, 4C00h
        int 21h
; Interrupt 20h must be issued with CS = the PSP's segment: TerminateProgram
; returns far to here.
tildoc_terminate_stub:
        int 20h
        nop

section .trampoline progbits alloc exec
; The code segment follows the LineTable on a paragraph boundary. The image
; ends at most at 64 KiB, so the sum's carry is its seventeenth bit.
tildoc_main_routine:
        cld
        push ds
        pop es
        mov ax, [line_count]
        shl ax, 1
        add ax, [document_length]
        add ax, document_start + 15
        rcr ax, 1
        mov cl, 3
        shr ax, cl
        mov bx, ds
        add ax, bx
        push ax
        xor ax, ax
        push ax
        mov bx, sp
        call far [bx]
        add sp, 4
        ret

section .text.entry progbits alloc exec
; Far-called with DS = ES = SS = the program's segment. The word at offset 2
; keeps DS, the one place a caller can still reach after DOS EXEC, which
; keeps only CS:IP; the word at offset 4 gives the code's own size in
; paragraphs, so that a loader can tell whether an image keeps all of it.
tildoc_code_entry:
        jmp short tildoc_code_start
tildoc_program_segment:
        dw 0
tildoc_code_size:
        dw tildoc_code_paragraphs
tildoc_code_start:
        mov [cs:tildoc_program_segment], ds
        call ViewerMain
        ; The viewer does not return; should it, the start-up code ends the program.
        retf

section .text
ViewerMain:
        mov ah, 0Fh
        int 10h
        cmp al, mono_mode
        je .mode_known
        mov word [video_segment], colour_frame_segment
        mov word [status_port], colour_status_port
        cmp al, 2
        je .mode_known
        cmp al, 3
        je .mode_known
        mov dx, wrong_mode_message
        mov ax, 0900h
        int 21h
        ; TerminateProgram: interrupt 20h from the stub in the program's segment.
        push ds
        mov ax, tildoc_terminate_stub
        push ax
        retf
.mode_known:
        mov word [top_line], 0
        call ApplyLeadingColour
        mov al, next_redraw
        jmp RunMainLoop

; A colour code at the document's very start is the text colour from the
; first page on.
ApplyLeadingColour:
        cmp byte [document_start], '~'
        jne .done
        mov al, [document_start + 1]
        call HexValue
        jc .done
        mov ah, al
        mov al, [document_start + 2]
        call HexValue
        jc .done
        mov cl, 4
        shl ah, cl
        or al, ah
        mov [text_attribute], al
.done:
        ret

GoHome:
        xor ax, ax
        mov [column_offset], ax
        mov [top_line], ax
        call ApplyLeadingColour
        mov al, next_redraw
        ret

; The footer row is cleared in grey on blue and the cursor left below the
; document, which stays on the screen.
Quit:
        mov ax, 0700h
        mov bx, 1700h
        mov cx, footer_row << 8
        mov dx, (footer_row << 8) | (screen_columns - 1)
        call BiosScroll
        mov dx, last_text_row << 8
        call PlaceCursor
        mov ax, 4C00h
        int 21h
