; Writing the document to a file or printer named by the reader.
cpu 8086
bits 16
%include "layout.inc"

extern ClearTextWindow, SetCursor, EditField, TakeKey
global WriteDocument

prompt_row equ 2
read_write equ 02h
bell equ 07h

section .rodata
write_failed:
        db "Write failed", 0

section .text
WriteDocument:
        call ClearTextWindow
        ; The prompt goes through DOS from the BIOS cursor, whatever the output path.
        mov dx, prompt_row << 8
        call SetCursor
        mov dx, write_prompt
        mov ax, 0900h
        int 21h
        mov si, file_field
        call EditField
        jc .redraw
        call WriteToNamedFile
        jc .redraw
        call ReportFailure
.redraw:
        mov al, next_redraw
        ret

; The whole document to the name in file_field: a new or emptied file, a
; printer, or else an existing file opened for writing. CF set when the
; document reached it whole.
WriteToNamedFile:
        mov dx, file_field + 1
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jnc .opened
        mov ax, 3D00h | read_write
        int 21h
        jc .failed
.opened:
        mov bx, ax
        mov cx, [document_length]
        mov dx, document_start
        mov ah, 40h
        int 21h
        mov si, 0
        jc .trim
        cmp ax, cx
        jne .trim
        inc si
.trim:
        ; A file that could only be opened may be longer than the document: a
        ; write of no bytes ends it where the document ends.
        xor cx, cx
        mov ah, 40h
        int 21h
        jnc .close
        xor si, si
.close:
        mov ah, 3Eh
        int 21h
        neg si
        ret
.failed:
        clc
        ret

; The reader must know the document was not saved: the message replaces the
; footer row, with a bell, until a key is pressed.
ReportFailure:
        mov dx, footer_row << 8
        call SetCursor
        mov ax, 0900h | ' '
        mov bx, frame_attribute
        mov cx, screen_columns
        int 10h
        mov si, write_failed
.character:
        lodsb
        test al, al
        jz .bell
        push ax
        call SetCursor
        pop ax
        mov ah, 09h
        mov bx, frame_attribute
        mov cx, 1
        int 10h
        inc dx
        jmp .character
.bell:
        call SetCursor
        mov ax, 0E00h | bell
        xor bx, bx
        int 10h
        jmp TakeKey
