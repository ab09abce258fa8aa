; The one-line field editor on an InputField: a capacity byte, that many
; cells and a spare NUL. SI is the field throughout.
cpu 8086
bits 16
%include "layout.inc"

extern TakeKey, SetCursor, Toggle
global EditField, PaintField, ClearField

blank_attribute equ 71h         ; blank cells and characters as typed
text_attribute_of_field equ 70h ; text drawn by PaintField
; From 1Ch up every code is a character, the code page's letters beyond
; ASCII too: a reader types an accented file name or search text.
first_typed equ 1Ch

section .bss
edit_start:
        resw 1
caret:
        resb 1

section .text
ClearField:
        mov cl, [si]
        xor ch, ch
        lea di, [si + 1]
        xor al, al
        rep stosb
        ret

; One write blanks the whole field; then only the text's cells are drawn.
PaintField:
        mov ah, 03h
        xor bx, bx
        int 10h
        mov ax, 0900h | ' '
        mov bl, blank_attribute
        mov cl, [si]
        xor ch, ch
        int 10h
        xor di, di
.cell:
        mov al, [si]
        xor ah, ah
        cmp di, ax
        jae .done
        push dx
        add dx, di
        call SetCursor
        pop dx
        mov bx, si
        mov al, [bx + di + 1]
        test al, al
        jz .done
        cmp al, 0Dh
        je .done
        mov ah, 09h
        mov bx, text_attribute_of_field
        mov cx, 1
        int 10h
        inc di
        jmp .cell
.done:
        jmp SetCursor

PlaceCaret:
        mov dx, [edit_start]
        add dl, [caret]
        jmp SetCursor

Repaint:
        mov dx, [edit_start]
        call SetCursor
        call PaintField
        jmp PlaceCaret

; BX = the caret, CX = the capacity.
CaretAndCapacity:
        mov bl, [caret]
        xor bh, bh
        mov cl, [si]
        xor ch, ch
        ret

DeleteAt:
        call CaretAndCapacity
        cmp bx, cx
        jae Repaint
        lea di, [si + bx + 1]
        sub cx, bx
        dec cx
        push si
        lea si, [di + 1]
        rep movsb
        pop si
        mov byte [di], 0
        jmp Repaint

; CF set when Esc ended the edit (the field is then cleared), clear for Enter.
EditField:
        mov ah, 03h
        xor bx, bx
        int 10h
        mov [edit_start], dx
        call PaintField
        mov byte [caret], 0
.key:
        call TakeKey
        cmp al, ascii_escape
        je .escape
        cmp al, ascii_enter
        je .enter
        ; The editing keys other than Esc, Enter and Backspace go by scan code
        ; alone, so the keypad keys with Num Lock on edit too.
        cmp ah, scan_del
        je .delete
        cmp ah, scan_left
        je .left
        cmp ah, scan_right
        je .right
        cmp ah, scan_ins
        je .insert_mode
        cmp ah, scan_home
        je .clear
        cmp ah, scan_end
        je .clear
        cmp al, ascii_backspace
        je .backspace
        call CaretAndCapacity
        cmp bx, cx
        jae .key
        cmp al, first_typed
        jb .key
        cmp byte [insert_mode], 1
        jne .put
        ; The last cell's character is pushed out.
        push ax
        push si
        mov di, si
        add di, cx
        lea si, [di - 1]
        sub cx, bx
        dec cx
        std
        rep movsb
        cld
        pop si
        call Repaint
        pop ax
.put:
        mov bl, [caret]
        xor bh, bh
        mov [si + bx + 1], al
        mov ah, 09h
        mov bx, blank_attribute
        mov cx, 1
        int 10h
        inc byte [caret]
.placed:
        call PlaceCaret
        jmp .key
.delete:
        call DeleteAt
        jmp .key
.left:
        call CaretAndCapacity
        test bx, bx
        jz .key
        ; Stepping back from an empty cell takes back a space that Right left.
        cmp bx, cx
        jae .empty
        cmp byte [si + bx + 1], 0
        jne .moved_left
.empty:
        cmp byte [si + bx], ' '
        jne .moved_left
        mov byte [si + bx], 0
.moved_left:
        dec byte [caret]
        jmp .placed
.right:
        call CaretAndCapacity
        cmp bx, cx
        jae .key
        ; An empty cell passed becomes a space, so text typed further on joins the rest.
        cmp byte [si + bx + 1], 0
        jne .moved_right
        mov byte [si + bx + 1], ' '
.moved_right:
        inc byte [caret]
        jmp .placed
.insert_mode:
        mov bx, insert_mode
        call Toggle
        jmp .key
.clear:
        call ClearField
        call Repaint
        jmp .key
.backspace:
        cmp byte [caret], 0
        je .key
        dec byte [caret]
        call PlaceCaret
        call DeleteAt
        jmp .key
.escape:
        call ClearField
        stc
        ret
.enter:
        clc
        ret
