; Search and anchors: a line at a time from the view's top line, wrapping
; round to the start; the find prompt.
cpu 8086
bits 16
%include "program.inc"

extern EditField, SetCursor
global FindFrom, MatchInLine, FindAnchorInLine, StartSearch, FindText
global ContinueFind, JumpToAnchor, ShowPromptOverFooter

find_field_column equ 15        ; just after "Enter string:"

section .bss
; What each line is tested for: 0 for the search text, else the digit of
; the anchor sought.
line_test:
        resb 1

section .text
; Teletypes the prompt at SI (CX bytes at most) from row 24, column 0 up to
; its NUL. Its leading CR returns to column 0 and the text keeps the
; attributes the row has.
ShowPromptOverFooter:
        mov dx, footer_row << 8
        call SetCursor
.character:
        lodsb
        test al, al
        jz .done
        mov ah, 0Eh
        xor bx, bx
        int 10h
        loop .character
.done:
        ret

FoldCase:
        cmp al, 'a'
        jb .done
        cmp al, 'z'
        ja .done
        sub al, 20h
.done:
        ret

; SI = line AX's first byte, DI = the next line's start, which bounds a line
; without a CR, so that no scan leaves the document's lines.
LineBounds:
        mov bx, ax
        shl bx, 1
        add bx, [line_table_offset]
        mov si, [bx]
        mov di, [bx + 2]
        ret

; The line test from SI to DI: CF set when found, SI as the test leaves it.
RunTest:
        cmp byte [line_test], 0
        je MatchInLine
        jmp FindAnchorInLine

; The search text from SI on, before DI or the line's CR: CF set when found,
; SI just past the match. A failed attempt is retried from the byte after
; its first one.
MatchInLine:
        mov ah, [search_field + 1]
.scan:
        cmp si, di
        jae .none
        lodsb
        cmp al, 0Dh
        je .none
        call FoldCase
        cmp al, ah
        jne .scan
        push si
        mov bp, search_field + 2
        mov dx, 1
.next:
        cmp dx, [search_length]
        jae .match
        cmp si, di
        jae .none_here
        lodsb
        cmp al, 0Dh
        je .none_here
        call FoldCase
        cmp al, [bp]
        jne .retry
        inc bp
        inc dx
        jmp .next
.retry:
        pop si
        jmp .scan
.match:
        pop ax
        stc
        ret
.none_here:
        pop ax
.none:
        clc
        ret

; The anchor of the digit in line_test: a tilde, "#" and the digit, anywhere
; in the line's bytes, commands' arguments included. A doubled tilde is a
; literal one, and a tilde in the digit's place begins an escape of its own.
; CF set when found, SI just past its digit.
FindAnchorInLine:
        mov ah, [line_test]
        xor dl, dl              ; after a tilde
.byte:
        cmp si, di
        jae .none
        lodsb
        cmp al, 0Dh
        je .none
        test dl, dl
        jnz .after_tilde
.tilde:
        cmp al, '~'
        jne .byte
        inc dx
        jmp .byte
.after_tilde:
        xor dl, dl
        cmp al, '#'
        jne .byte
        cmp si, di
        jae .none
        lodsb
        cmp al, 0Dh
        je .none
        cmp al, ah
        jne .tilde
        stc
        ret
.none:
        clc
        ret

; Lines AX to CX (signed) tested in turn: CF set when found, BX the line, SI
; as its test left it.
TestLines:
        cmp ax, cx
        jg .none
        push ax
        push cx
        call LineBounds
        call RunTest
        pop cx
        pop bx
        jc .found
        lea ax, [bx + 1]
        jmp TestLines
.none:
        clc
.found:
        ret

; From line AX (signed), DX bytes into it, to the last line, then from the
; start: CF set when found, BX the line, SI as its test left it. Line AX
; comes again from its first byte, after every other line.
FindFrom:
        mov cx, [line_count]
        dec cx
        dec cx
        test ax, ax
        js .from_start
        cmp ax, cx
        jg .from_start
        push ax
        call LineBounds
        mov cx, dx
        jcxz .skipped
.skip:
        cmp si, di
        jae .rest
        cmp byte [si], 0Dh
        je .rest
        inc si
        loop .skip
.skipped:
        call RunTest
        jnc .rest
        pop bx
        ret
.rest:
        pop ax
        push ax
        inc ax
        mov cx, [line_count]
        dec cx
        dec cx
        call TestLines
        pop cx
        jc .found
        xor ax, ax
        jmp TestLines
.from_start:
        xor ax, ax
        jmp TestLines
.found:
        ret

MoveToMatch:
        jnc Redraw
        mov word [column_offset], 0
        mov [top_line], bx
Redraw:
        mov al, next_redraw
        ret

StartSearch:
        mov si, search_field + 1
        mov di, si
        mov cx, search_field_capacity
        xor al, al
        repne scasb
        ; A full field has no end to its text: nothing is searched.
        jne Redraw
        sub di, si
        dec di
        mov cx, di
        mov [search_length], cx
        ; Folded in the field itself, so the next prompt shows the upper-case text.
        jcxz .folded
.fold:
        lodsb
        call FoldCase
        mov [si - 1], al
        loop .fold
.folded:
        mov byte [line_test], 0
        mov ax, [top_line]
        mov dx, [column_offset]
        inc dx
        call FindFrom
        jmp MoveToMatch

FindText:
        mov si, find_prompt
        mov cx, find_prompt_size
        call ShowPromptOverFooter
        mov dx, (footer_row << 8) | find_field_column
        call SetCursor
        mov si, search_field
        call EditField
        jc Redraw
        cmp byte [search_field + 1], 0
        je Redraw
        jmp StartSearch

ContinueFind:
        mov byte [line_test], 0
        mov ax, [top_line]
        inc ax
        xor dx, dx
        call FindFrom
        jmp MoveToMatch

; The view starts at the anchor's tilde, three bytes before its end, so the
; next jump for this digit goes on past it.
JumpToAnchor:
        mov [line_test], al
        mov ax, [top_line]
        mov dx, [column_offset]
        inc dx
        call FindFrom
        jnc Redraw
        mov [top_line], bx
        sub si, 3
        shl bx, 1
        add bx, [line_table_offset]
        sub si, [bx]
        mov [column_offset], si
        jmp Redraw
