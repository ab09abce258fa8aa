; The embedded commands: "~/" and a letter, acted on when their line is drawn.
cpu 8086
bits 16
%include "layout.inc"

extern TakeKey, LeavesLoop, CopyBracedText, CanStepForward, RunShellCommand
extern DrawHeader, DrawFooter
global RunEmbeddedCommand

section .rodata
; The commands that only set a flag: the letter, the flag and its value.
flag_commands:
        db 'S'
        dw autoscroll_request
        db autoscroll_forward
        db 'B'
        dw autoscroll_request
        db autoscroll_backward
        db 'Z'
        dw autoscroll_request
        db autoscroll_go_home
        db 'Q'
        dw quit_request
        db 0FFh
        db 'O'
        dw output_hidden
        db 0FFh
        db 'N'
        dw output_hidden
        db 0
        db 'P'
        dw key_lock
        db 1
        db 'R'
        dw key_lock
        db 0
        db 0

section .bss
; The scan code of the key that answered a DOS command's wait, or 0: the
; loop watch takes it.
answered:
        resb 1

section .text
; SI is just past the "/"; it is left past the command. AL is what happens
; next.
RunEmbeddedCommand:
        mov byte [answered], 0
        lodsb
        call Act
        test al, al
        jz .return
        cmp al, next_quit
        je .return
        push ax
        mov al, [answered]
        call LeavesLoop
        pop ax
        jnc .return
        mov al, next_quit
.return:
        ret

Act:
        mov bx, flag_commands
.flag:
        mov ah, [bx]
        test ah, ah
        jz .other
        cmp ah, al
        je .set_flag
        add bx, 4
        jmp .flag
.set_flag:
        mov di, [bx + 1]
        mov ah, [bx + 3]
        mov [di], ah
        jmp .go_on
.other:
        cmp al, 'U'
        je .up
        cmp al, 'D'
        je .down
        cmp al, 'T'
        je .go_home
        cmp al, 'W'
        je WaitForKey
        cmp al, 'X'
        je .shell
        cmp al, 'H'
        je .header
        cmp al, 'F'
        je .footer
        cmp al, '{'
        je SearchFor
        sub al, '0'
        cmp al, 10
        jae .go_on
        add al, '0'
        mov [pending_anchor], al
.go_on:
        xor al, al
        ret
; A step that cannot be made (the top or the end of the document) ends
; nothing: drawing goes on, so an edge does not redraw the page forever. The
; step itself is the main loop's, after this drawing has ended.
.up:
        cmp word [top_line], 0
        jle .go_on
        mov al, next_step_back_then_redraw
        ret
.down:
        call CanStepForward
        jnc .go_on
        mov al, next_step_forward_then_redraw
        ret
.shell:
        ; The key that answered the command's wait is the one the loop watch takes.
        call RunShellCommand
        mov [answered], al
.go_home:
        mov al, next_go_home
        ret
.header:
        mov di, header_text
        mov cx, header_text_size
        call SetRowText
        jnc .go_on
        call DrawHeader
        jmp .go_on
.footer:
        mov di, help_text
        mov cx, help_text_size
        call SetRowText
        jnc .go_on
        call DrawFooter
        jmp .go_on

; Keys typed ahead are dropped, then one key is waited for; Esc quits.
WaitForKey:
.drop:
        mov ah, 01h
        int 16h
        jz .wait
        call TakeKey
        jmp .drop
.wait:
        call TakeKey
        cmp al, ascii_escape
        mov al, next_go_on
        jne .return
        mov al, next_quit
.return:
        ret

; The CX bytes at DI are blanked; a braced argument at SI fills them from
; their start (CF set), to be drawn at once. Without one (CF clear), the
; blank shows from the next redraw on.
SetRowText:
        push di
        push cx
        mov al, ' '
        rep stosb
        pop cx
        pop di
        lodsb
        cmp al, '{'
        jne .none
        call CopyBracedText
        stc
        ret
.none:
        clc
        ret

; The braced text becomes the search text, followed by two NULs as far as
; they fit the field with its spare byte; the search starts one line down.
SearchFor:
        mov di, search_field + 1
        mov cl, search_field_capacity
        call CopyBracedText
        mov byte [di], 0
        inc di
        cmp di, search_field + 2 + search_field_capacity
        jae .field_full
        mov byte [di], 0
.field_full:
        inc word [top_line]
        mov al, next_start_search
        ret
