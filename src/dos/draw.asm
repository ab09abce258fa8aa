; Page and line drawing. A line is drawn as the markup says: characters in
; the text colour, colour codes, anchors, and commands, which act when their
; line is drawn.
cpu 8086
bits 16
%include "layout.inc"

extern PlaceCursor, PutCellAt, HexValue, RunEmbeddedCommand, ClearTextWindow
extern RefreshStatus, ScrollWindowUp, ScrollWindowDown
global DrawLine, DrawPage, StepBack, StepForward, ClampTop, Redraw, LineStart
global CanStepForward

section .text
; SI = where line AX starts.
LineStart:
        mov si, ax
        shl si, 1
        add si, [line_table_offset]
        mov si, [si]
        ret

; CF set when line AX is one of the document's: 0 to line_count - 2.
IsDocumentLine:
        test ax, ax
        js .not
        mov bx, ax
        inc bx
        cmp bx, [line_count]
        ret
.not:
        clc
        ret

; Line AX after skipping column_offset raw bytes; a line that ends within
; the skip leaves its row as it is.
DrawLineWithSkip:
        call LineStart
        mov cx, [column_offset]
        test cx, cx
        jle DrawLine
.skip:
        mov al, [si]
        cmp al, 0Dh
        je .ended
        cmp al, 0Ah
        je .ended
        inc si
        loop .skip
        jmp DrawLine
.ended:
        xor al, al
        ret

; Draws the line whose bytes begin at SI into draw_row: at most 80 shown
; columns, ending at the line's CR or LF or when a command ends the drawing
; (AL, the continuation). The cursor goes where the walk is, but only when
; something can see it: a character's store, a command, the walk's end.
; DH is the row, DL the column, BP the text colour in a cell's place.
DrawLine:
        xor al, al
        cmp [quit_request], al
        jne .return
        mov dh, [draw_row]
        xor dl, dl
        mov ah, [text_attribute]
        mov bp, ax
.walk:
        cmp dl, screen_columns
        jae .full
        lodsb
        cmp al, 0Dh
        je .end
        cmp al, 0Ah
        je .end
        cmp al, '~'
        jne .show
        mov al, [si]
        cmp al, '~'
        je .literal
        cmp al, '{'
        je .literal
        cmp al, '/'
        je .command
        cmp al, '#'
        je .anchor
        call HexValue
        jc .tilde
        mov ah, al
        mov al, [si + 1]
        call HexValue
        ; A lone digit is read next as text.
        jc .walk
        mov cl, 4
        shl ah, cl
        or ah, al
        mov [text_attribute], ah
        xor al, al
        mov bp, ax
        inc si
        inc si
        jmp .walk
.anchor:
        ; The anchor's mark and digit, whatever the digit is.
        inc si
        inc si
        jmp .walk
.literal:
        ; A doubled tilde shows one; a tilde before a brace shows the brace.
        inc si
        jmp .show
.tilde:
        ; A tilde that begins no escape shows, and the byte after it is read next.
        mov al, '~'
.show:
        cmp byte [output_hidden], 0
        jne .shown
        mov cx, bp
        mov cl, al
        call PutCellAt
.shown:
        inc dx
        jmp .walk
.command:
        inc si
        push dx
        push bp
        call PlaceCursor
        call RunEmbeddedCommand
        pop bp
        pop dx
        test al, al
        jz .walk
        ret
.full:
        ; The walk's last place was the last column.
        dec dx
.end:
        call PlaceCursor
        xor al, al
.return:
        ret

DrawPage:
        mov word [draw_row], first_text_row
        mov ax, [top_line]
        mov cx, window_rows
.line:
        call IsDocumentLine
        jnc .done
        push ax
        push cx
        call DrawLineWithSkip
        pop cx
        pop bx
        test al, al
        jnz .return
        inc word [draw_row]
        lea ax, [bx + 1]
        loop .line
.done:
        xor al, al
.return:
        ret

; Only called with top_line > 0.
StepBack:
        dec word [top_line]
        call ScrollWindowDown
        mov word [draw_row], first_text_row
        mov ax, [top_line]
        call IsDocumentLine
        jc DrawLineWithSkip
        xor al, al
        ret

; CF set when the view can move down: more lines than the window, and the
; top above the last top line (line_count - 24). BX is top_line.
CanStepForward:
        mov bx, [top_line]
        mov ax, [line_count]
        cmp ax, window_rows + 1
        jb .cannot
        sub ax, window_rows + 1
        test bx, bx
        js .can
        cmp bx, ax
        ret
.can:
        stc
        ret
.cannot:
        clc
        ret

; Does nothing when the view cannot move down.
StepForward:
        call CanStepForward
        jnc .stays
        inc bx
        mov [top_line], bx
        push bx
        call ScrollWindowUp
        mov word [draw_row], last_text_row
        pop ax
        add ax, window_rows - 1
        jmp DrawLineWithSkip
.stays:
        xor al, al
        ret

ClampTop:
        mov bx, [top_line]
        mov ax, [line_count]
        test bx, bx
        js .zero
        cmp ax, window_rows
        jbe .zero
        sub ax, window_rows + 1
        cmp bx, ax
        jbe .done
        mov [top_line], ax
        ret
.zero:
        mov word [top_line], 0
.done:
        ret

; Clears the window, draws the page and the status row. Ends in the main
; loop unless a command on the page asked for another continuation.
Redraw:
        call ClearTextWindow
        call DrawPage
        test al, al
        jnz .return
        call RefreshStatus
        mov al, next_main_loop
.return:
        ret
