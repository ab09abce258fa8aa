; The viewer's start, GoHome and Quit.
cpu 8086
bits 16
%include "layout.inc"

extern RunMainLoop, PlaceCursor, BiosScroll, HexValue, tildoc_terminate_stub
global ViewerMain, ApplyLeadingColour, GoHome, Quit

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
