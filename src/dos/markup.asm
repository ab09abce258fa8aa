; The tilde language's small readers, and the loop watch: every key the
; viewer reads goes through TakeKey, and LeavesLoop lets the reader's Esc end
; a document that keeps bringing the view back where it was.
cpu 8086
bits 16
%include "layout.inc"

global HexValue, CopyBracedText, TakeKey, RestartLoopWatch, LeavesLoop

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
; The watch starts afresh, as after a key read. Keeps AX.
RestartLoopWatch:
        mov word [loop_checkpoint_column], loop_no_column
        mov word [loop_steps], 0
        ret

; Brent's cycle detection: the checkpoint moves at each power of two of the
; step count. Once a power of two is at least both the steps that lead into a
; cycle and its length, the checkpoint lies on the cycle and the view comes
; back to it before the next power of two; a view that never comes back is
; never taken for a loop. CF set once the document loops.
SeesLoop:
        mov cx, [loop_steps]
        cmp cx, loop_found
        je .loops
        mov ax, [top_line]
        mov dx, [column_offset]
        cmp ax, [loop_checkpoint_top]
        jne .step
        cmp dx, [loop_checkpoint_column]
        jne .step
        mov cx, loop_found - 1
.step:
        inc cx
        mov bx, cx
        dec bx
        test bx, cx
        jnz .counted
        mov [loop_checkpoint_top], ax
        mov [loop_checkpoint_column], dx
.counted:
        mov [loop_steps], cx
        cmp cx, loop_found
        je .loops
        clc
        ret
.loops:
        stc
        ret

; A command's continuation, or a go-home or anchor request, is taken: CF set
; when the document loops and the reader's key is Esc. The key is waited
; for, unless the command has already waited for one: AL, its scan code, or
; 0. The key is used up here and does not count as read: keys typed before
; the Esc are taken one a turn.
LeavesLoop:
        push ax
        call SeesLoop
        pop ax
        jnc .stays
        test al, al
        jnz .answered
        xor ah, ah
        int 16h
        mov al, ah
.answered:
        cmp al, scan_escape
        je .leaves
.stays:
        clc
        ret
.leaves:
        stc
        ret
