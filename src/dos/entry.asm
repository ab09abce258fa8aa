; The image's entry points, shared by every DOS program of the project: the
; start-up code at the image's start and the main routine at the start of
; the viewer region (both in the program's own segment), and the code
; segment's entry, which calls the program's ViewerMain.
cpu 8086
bits 16
%include "layout.inc"

extern tildoc_code_paragraphs, ViewerMain
global tildoc_startup, tildoc_terminate_stub, tildoc_main_routine
global tildoc_code_entry, tildoc_program_segment, tildoc_code_size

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

