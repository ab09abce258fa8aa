; The tilde language's small readers, and the key gate: every key the viewer
; reads goes through TakeKey, and LeavesLoop lets the reader's Esc end a
; document that redraws itself without end.
cpu 8086
bits 16
%include "layout.inc"

global HexValue, CopyBracedText, TakeKey, LeavesLoop

section .text
; AL's value as a hexadecimal digit (0-9, A-F, a-f) with CF clear; CF set
; when it is none.
HexValue:
        sub al, '0'
        cmp al, 10
        jb .digit
        and al, 0DFh
        sub al, 'A' - '0'
        cmp al, 6
        jae .none
        add al, 10
.digit:
        clc
        ret
.none:
        stc
        ret

; A braced argument read from SI, just past its "{": the bytes up to the
; first "}" or CR, the terminator taken too. The first CL go to DI on; AL is
; how many were stored.
CopyBracedText:
        xor dl, dl
.byte:
        lodsb
        cmp al, '}'
        je .done
        cmp al, 0Dh
        je .done
        cmp dl, cl
        jae .byte
        stosb
        inc dx
        jmp .byte
.done:
        mov al, dl
        ret

; Keyboard service 00h: the key in AX (AL its character, AH its scan code).
TakeKey:
        xor ah, ah
        int 16h
        mov byte [continuations_without_key], 0
        ret

; A command's continuation, or a go-home or anchor request, is taken: CF set
; when the document loops and the reader's Esc ends the viewer. The key is
; used up here and does not count as read: keys typed before the Esc are
; drained one a turn.
LeavesLoop:
        mov al, [continuations_without_key]
        cmp al, 0FFh
        je .counted
        inc byte [continuations_without_key]
.counted:
        cmp al, looping_continuations
        jb .stays
        mov ah, 01h
        int 16h
        jz .stays
        push ax
        xor ah, ah
        int 16h
        pop ax
        cmp ah, scan_escape
        je .leaves
.stays:
        clc
        ret
.leaves:
        stc
        ret
