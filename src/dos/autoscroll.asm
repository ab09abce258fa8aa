; Auto-scroll: a step every period of the BIOS clock until a key stops it.
; Ins and Del change the period, space pauses.
cpu 8086
bits 16
%include "layout.inc"

extern TakeKey, RestartLoopWatch, StepBack, StepForward
global AutoScrollForward, AutoScrollBackward

start_mask equ 0FFF8h           ; 8 ticks
fastest_mask equ 0FFFFh
slowest_mask equ 0FF00h
backward_direction equ 1

section .bss
period_mask:
        resw 1

section .text
; Acts on the keys that wait: CF set when a key stops the run; it is left
; for the main loop.
CheckKeys:
        mov ah, 01h
        int 16h
        jz .wait
        cmp ah, scan_ins
        jne .not_ins
        call TakeKey
        mov ax, [period_mask]
        cmp ax, fastest_mask
        je CheckKeys
        shr ax, 1
        or ah, 80h
        mov [period_mask], ax
        jmp CheckKeys
.not_ins:
        cmp ah, scan_del
        jne .not_del
        call TakeKey
        mov ax, [period_mask]
        cmp ax, slowest_mask
        je CheckKeys
        shl ax, 1
        mov [period_mask], ax
        jmp CheckKeys
.not_del:
        cmp al, ' '
        jne .stop
        call TakeKey
.paused:
        mov ah, 01h
        int 16h
        jz .paused
        cmp al, ' '
        jne .stop
        call TakeKey
.wait:
        clc
        ret
.stop:
        stc
        ret

; Steps fall on multiples of the period; a change of the high word
; (midnight) also ends the wait.
WaitForPeriod:
        xor ah, ah
        int 1Ah
        mov si, cx
        mov di, dx
        and di, [period_mask]
.tick:
        xor ah, ah
        int 1Ah
        cmp cx, si
        jne .done
        and dx, [period_mask]
        cmp dx, di
        je .tick
.done:
        ret

AutoScrollForward:
        xor al, al
        jmp Run
AutoScrollBackward:
        mov al, backward_direction
; AL is the direction.
Run:
        mov word [period_mask], start_mask
        mov [autoscroll_direction], al
        ; A run waits on the clock before every step: a document that goes
        ; through one does not spin, and the run itself hands the reader's
        ; keys on.
        call RestartLoopWatch
.step:
        call CheckKeys
        jnc .waited
        mov byte [autoscroll_request], autoscroll_none
        jmp .status
.waited:
        call WaitForPeriod
        cmp byte [autoscroll_direction], backward_direction
        jne .forward
        cmp word [top_line], 0
        jle .status
        call StepBack
        mov ah, autoscroll_backward
        jmp .stepped
.forward:
        call StepForward
        mov ah, autoscroll_forward
.stepped:
        test al, al
        jnz .return
        ; A command on the new line asked for the other direction, or to go home.
        mov al, [autoscroll_request]
        test al, al
        jz .step
        cmp al, ah
        je .step
.status:
        mov al, next_status_then_loop
.return:
        ret
