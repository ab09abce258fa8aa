; The screen dump: a DOS program of the project's own, run after the viewer
; has ended, that saves the text screen to a file so that a DOS emulator's
; screen can be compared with the host core's.
;
; The file holds the 80 x 25 cells of video page 0 (character, attribute),
; then the cursor's row and column and the video mode: 4003 bytes. Its name
; is the first line of the program's document.
cpu 8086
bits 16
%include "layout.inc"

global ViewerMain

cells equ 80 * 25
dump_size equ 2 * cells + 3
; Past the program's small image, inside the 64 KiB it asks DOS for.
buffer equ 4000h

section .text
ViewerMain:
        mov ah, 0Fh
        int 10h
        mov bl, al
        mov cx, colour_frame_segment
        cmp al, mono_mode
        jne .frame
        mov cx, mono_frame_segment
.frame:
        push ds
        mov ds, cx
        xor si, si
        mov di, buffer
        mov cx, cells
        rep movsw
        pop ds
        push bx
        mov ah, 03h
        xor bx, bx
        int 10h
        pop bx
        mov [di], dh
        mov [di + 1], dl
        mov [di + 2], bl
        ; The document's first line, NUL-terminated, in file_field's cells.
        mov si, document_start
        mov di, file_field + 1
        xor cx, cx
.name:
        lodsb
        cmp al, 0Dh
        je .named
        cmp cx, file_field_capacity
        je .named
        stosb
        inc cx
        jmp .name
.named:
        mov byte [di], 0
        mov dx, file_field + 1
        mov ax, 3C00h
        xor cx, cx
        int 21h
        jc .failed
        mov bx, ax
        mov dx, buffer
        mov cx, dump_size
        mov ax, 4000h
        int 21h
        mov dl, 1
        jc .close
        cmp ax, cx
        jne .close
        xor dl, dl
.close:
        mov ah, 3Eh
        int 21h
        mov al, dl
        mov ah, 4Ch
        int 21h
.failed:
        mov ax, 4C01h
        int 21h
