; Go to a line: its number typed into line_field.
cpu 8086
bits 16
%include "layout.inc"

extern EditField, SetCursor, ShowPromptOverFooter
global GoToLine, ParseLineNumber

line_field_column equ 19        ; just after "Enter line number:"
number_cells equ 4
%if line_field_capacity != number_cells
%error "the line field is not four cells"
%endif

section .text
; CF set when the cells hold a number, AX its value: at most three leading
; spaces, then digits; one cell after the digits ends the number, and the
; cells after it are not read.
ParseLineNumber:
        mov si, line_field + 1
        xor cx, cx
.space:
        cmp cl, number_cells - 1
        jae .first
        cmp byte [si], ' '
        jne .first
        inc cx
        inc si
        jmp .space
.first:
        mov al, [si]
        sub al, '0'
        cmp al, 10
        jae .rejected
        xor di, di
.digit:
        cmp cl, number_cells
        jae .accepted
        mov al, [si]
        sub al, '0'
        cmp al, 10
        jae .after
        xor ah, ah
        xchg ax, di
        mov dx, 10
        mul dx
        add di, ax
        inc cx
        inc si
        jmp .digit
.after:
        mov al, [si]
        cmp al, ' '
        je .accepted
        test al, al
        jnz .rejected
.accepted:
        mov ax, di
        stc
        ret
.rejected:
        clc
        ret

GoToLine:
        mov si, goto_prompt
        mov cx, goto_prompt_size
        call ShowPromptOverFooter
        mov dx, (footer_row << 8) | line_field_column
        call SetCursor
        mov si, line_field
        call EditField
        jc .redraw
        cmp byte [line_field + 1], 0
        je .redraw
        call ParseLineNumber
        jnc .redraw
        ; line_count itself is accepted: the view then starts one past the last line.
        cmp ax, [line_count]
        ja .redraw
        ; column_offset stays, and no ClampTop: a line near the end leaves empty rows.
        test ax, ax
        jz .top
        dec ax
.top:
        mov [top_line], ax
.redraw:
        mov al, next_redraw
        ret
