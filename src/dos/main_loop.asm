; The main loop: a trampoline that takes what each handler, drawing routine
; and command says happens next; the requests that drawing left; one key
; and its handler.
cpu 8086
bits 16
%include "layout.inc"

extern TakeKey, LeavesLoop, Redraw, GoHome, Quit, RefreshStatus, StartSearch
extern StepBack, StepForward, ClampTop, JumpToAnchor, WriteDocument, FindText
extern ContinueFind, GoToLine, AutoScrollForward, AutoScrollBackward
global RunMainLoop, ReadCommandKey, Toggle

section .text
; AL is the continuation; the stack never grows with their number.
RunMainLoop:
        mov bl, al
        xor bh, bh
        shl bx, 1
        call [cs:..@continuations + bx]
        jmp RunMainLoop

..@continuations:
        dw MainLoopPass, Redraw, GoHome, StatusThenLoop, MainLoopPass, StartSearch, Quit
        dw StepBackThenRedraw, StepForwardThenRedraw
%if next_go_on != 0 || next_redraw != 1 || next_go_home != 2 || next_status_then_loop != 3 || next_main_loop != 4 || next_start_search != 5 || next_quit != 6 || next_step_back_then_redraw != 7 || next_step_forward_then_redraw != 8
%error "the continuations are not in their order"
%endif

StatusThenLoop:
        call RefreshStatus
        mov al, next_main_loop
        ret

; The "U" and "D" commands: the step, then Redraw unless the line the step
; drew asked for another continuation.
StepBackThenRedraw:
        call StepBack
        jmp ThenRedraw
StepForwardThenRedraw:
        call StepForward
ThenRedraw:
        test al, al
        jnz .return
        mov al, next_redraw
.return:
        ret

; The byte at BX becomes 1 if it was 0, else 0.
Toggle:
        mov al, [bx]
        neg al
        sbb al, al
        inc ax
        mov [bx], al
        ret

; One pass: the requests that drawing left, then one key.
MainLoopPass:
        cmp byte [quit_request], 0
        jne .quit
        mov al, [pending_anchor]
        test al, al
        jz .no_anchor
        mov byte [pending_anchor], 0
        mov byte [autoscroll_request], autoscroll_none
        push ax
        xor al, al
        call LeavesLoop
        pop ax
        jc .quit
        jmp JumpToAnchor
.no_anchor:
        mov al, [autoscroll_request]
        cmp al, autoscroll_forward
        je AutoScrollForward
        cmp al, autoscroll_backward
        je AutoScrollBackward
        cmp al, autoscroll_go_home
        jne .key
        mov byte [autoscroll_request], autoscroll_none
        xor al, al
        call LeavesLoop
        jc .quit
        mov al, next_go_home
        ret
.quit:
        mov al, next_quit
        ret
.key:
        call ReadCommandKey
        cmp al, handler_up
        je .hidden_kept
        mov byte [output_hidden], 0
.hidden_kept:
        cmp byte [key_lock], 0
        je RunHandler
        cmp al, handler_anchor
        je RunHandler
        cmp al, handler_escape
        jne .key
; AL is the handler, AH the mark digit for the anchor jump.
RunHandler:
        mov bx, [top_line]
        mov cx, [column_offset]
        cmp al, handler_autoscroll_backward
        ja .main_loop
        mov dl, al
        xor dh, dh
        mov di, dx
        shl di, 1
        mov al, ah
        jmp [cs:..@handlers + di]
.main_loop:
        mov al, next_main_loop
        ret

..@handlers:
        dw JumpToAnchor, .left, .right, GoHome, .end, Quit, .page_up, .page_down
        dw .down, .up, WriteDocument, FindText, ContinueFind, GoToLine
        dw AutoScrollForward, AutoScrollBackward
%if handler_anchor != 0 || handler_left != 1 || handler_right != 2 || handler_home != 3 || handler_end != 4 || handler_escape != 5 || handler_page_up != 6 || handler_page_down != 7 || handler_down != 8 || handler_up != 9 || handler_write != 10 || handler_find != 11 || handler_continue_find != 12 || handler_go_to_line != 13 || handler_autoscroll_forward != 14 || handler_autoscroll_backward != 15
%error "the handlers are not in their order"
%endif

.left:
        sub cx, sideways_step
        jge .column
        xor cx, cx
        jmp .column
.right:
        cmp cx, most_column_offset - sideways_step
        jl .step_right
        mov cx, most_column_offset - sideways_step
.step_right:
        add cx, sideways_step
.column:
        mov [column_offset], cx
.redraw:
        mov al, next_redraw
        ret
.end:
        mov word [column_offset], 0
        mov ax, [line_count]
        sub ax, window_rows + 1
        mov [top_line], ax
.clamp:
        call ClampTop
        jmp .redraw
.page_up:
        test bx, bx
        jz .main_loop
        sub bx, window_rows
        mov [top_line], bx
        jmp .clamp
.page_down:
        add bx, window_rows
        mov [top_line], bx
        jmp .clamp
.down:
        call StepForward
        jmp .after_step
.up:
        test bx, bx
        jz .main_loop
        call StepBack
; Either a step that drew nothing asking for more, or the command's continuation.
.after_step:
        test al, al
        jnz .return
        mov al, next_status_then_loop
.return:
        ret

; Reads keys until one has a handler: AL the handler, AH the mark digit of a
; function key. S switches the output path.
ReadCommandKey:
        call TakeKey
        cmp al, 'S'
        je .switch_path
        cmp al, 's'
        je .switch_path
        mov al, ah
        mov di, scan_table
        mov cx, scan_table_size
        repne scasb
        jne .not_in_table
        ; Byte p of the table selects handler p + 1.
        sub di, scan_table
        mov ax, di
        ret
.not_in_table:
        ; F1 to F9 jump to the marks 1 to 9, F10 to the mark 0.
        cmp al, scan_f1
        jb ReadCommandKey
        cmp al, scan_f10
        ja ReadCommandKey
        sub al, scan_f1 - '1'
        cmp al, '9' + 1
        jne .digit
        mov al, '0'
.digit:
        mov ah, al
        mov al, handler_anchor
        ret
.switch_path:
        mov bx, direct_video
        call Toggle
        jmp ReadCommandKey
