; Search and anchors: a line at a time from the view's top line, wrapping
; round to the start; the find prompt.
cpu 8086
bits 16
%include "layout.inc"

extern EditField, SetCursor
global FindFrom, MatchInLine, FindAnchorInLine, StartSearch, FindText
global ContinueFind, JumpToAnchor, ShowPromptOverFooter

find_field_column equ 15        ; just after "Enter string:"

section .bss
; What each line is tested for: 0 for the search text, else the digit of
; the anchor sought.
line_test:
        resb 1
; The case forms of the search text's first byte, and FFh when it is a
; lower-case letter; those of its second (PrepareForms).
search_forms:
        resb 3
second_forms:
        resb 2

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

; The search text from SI on, before DI or the line's CR: CF set when it is
; there. Only whether the line holds it counts (the search's line is the
; match's), so the string instructions scan the line's bytes for each case
; form of the text's first byte in turn; a candidate whose next byte is no
; form of the text's second is passed over at once, and the others go on
; byte by byte with search_fallback (MatchFrom) until they match or fall
; back to nothing: each byte is read at most once for each form, whatever
; the text. The first scan takes the line's CR and what follows it too, as
; most lines hold no match at all; only a line that does is scanned again,
; up to its CR.
MatchInLine:
        mov cx, di
        sub cx, si
        jbe .none
        cmp byte [search_forms + 2], 0
        jne .none
        mov dx, di
        push si
        call MatchForms
        pop si
        jnc .none
        mov di, si
        mov cx, dx
        sub cx, si
        mov al, 0Dh
        repne scasb
        jne .bounded
        dec di
.bounded:
        mov dx, di
        jmp MatchForms
.none:
        clc
        ret

; MatchInLine from SI to DX, for each form of the first byte.
MatchForms:
        push si
        mov al, [search_forms]
        call MatchForm
        pop si
        jc .found
        mov al, [search_forms + 1]
        cmp al, [search_forms]
        jne MatchForm
        clc
.found:
        ret

; MatchInLine for the candidates of the first byte's form AL, from SI to DX.
MatchForm:
        mov cx, dx
        sub cx, si
        jbe .none
        mov di, si
        cmp word [search_length], 1
        jbe .single
.scan:
        repne scasb
        jne .none
        mov ah, [di]
        cmp ah, [second_forms]
        je .check
        cmp ah, [second_forms + 1]
        je .check
        jcxz .none
        jmp .scan
.single:
        ; A text of one byte (or none): a candidate is a match.
        repne scasb
        jne .none
        stc
        ret
.check:
        mov si, di
        mov cx, dx
        sub cx, si
        call MatchFrom
        jc .found
        jcxz .none
        mov di, si
        mov cx, dx
        sub cx, si
        jmp .scan
.none:
        clc
.found:
        ret

; The case forms of the search text's first two bytes for MatchInLine, once
; a search: search_forms the first's two and whether it is lower-case, which
; nothing folds to (then nothing matches); second_forms the second's.
PrepareForms:
        mov al, [search_field + 2]
        call CaseForms
        mov [second_forms], ax
        mov al, [search_field + 1]
        call CaseForms
        mov [search_forms], ax
        sbb al, al
        mov [search_forms + 2], al
        ret

; The two forms that FoldCase takes to AL: AL itself and, for an upper-case
; letter, its lower case in AH. CF set for a lower-case letter, which
; nothing folds to.
CaseForms:
        mov ah, al
        cmp al, 'a'
        jb .not_lower
        cmp al, 'z'
        jbe .lower
.not_lower:
        cmp al, 'A'
        jb .done
        cmp al, 'Z'
        ja .done
        or ah, 20h
.done:
        clc
        ret
.lower:
        stc
        ret

; The rest of the search text against SI on, CX bytes before the line's CR
; or end, with the first byte matched: CF set when it matches, SI just past
; it. Else CX 0 when the line ended first, so that nothing later can match,
; or SI and CX past the byte that took the match back to nothing. Keeps AX,
; BX, DX and BP.
MatchFrom:
        push ax
        push bx
        push dx
        mov dx, 1
.next:
        cmp dx, [search_length]
        jae .matched
        jcxz .done
        lodsb
        dec cx
        call FoldCase
        call Extend
        test dx, dx
        jnz .next
.done:
        clc
        jmp .return
.matched:
        stc
.return:
        pop dx
        pop bx
        pop ax
        ret

; DX, the count of search text bytes matched so far, once the byte AL
; follows them: a byte that does not go on with them falls back to the
; shorter matches that search_fallback keeps. DH stays 0.
Extend:
        mov bx, dx
        cmp al, [bx + search_field + 1]
        je .longer
        test dx, dx
        jz .done
        mov dl, [bx + search_fallback]
        jmp Extend
.longer:
        inc dx
.done:
        ret

; search_fallback for the search text as it is now: the text matched
; against itself, each count written one entry further on than its byte.
PrepareFallback:
        mov byte [search_fallback + 1], 0
        mov si, search_field + 2
        mov cx, [search_length]
        dec cx
        jle .done
        xor dx, dx
.byte:
        lodsb
        call Extend
        mov [si + search_fallback - search_field - 1], dl
        loop .byte
.done:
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
        push ax
        push dx
        call PrepareFallback
        call PrepareForms
        pop dx
        pop ax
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
        jnc RedrawNext
        mov word [column_offset], 0
        mov [top_line], bx
; The continuation after a find or a jump, whether it moved the view or not.
RedrawNext:
        mov al, next_redraw
        ret

StartSearch:
        mov si, search_field + 1
        mov di, si
        mov cx, search_field_capacity
        xor al, al
        repne scasb
        ; A full field has no end to its text: nothing is searched.
        jne RedrawNext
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
        jc RedrawNext
        cmp byte [search_field + 1], 0
        je RedrawNext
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
        jnc RedrawNext
        mov [top_line], bx
        sub si, 3
        shl bx, 1
        add bx, [line_table_offset]
        sub si, [bx]
        mov [column_offset], si
        jmp RedrawNext
