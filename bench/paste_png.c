/* Pastes the clipboard's "image/png" as another program does (piece by piece when the owner sends
 * it so) and prints the number of bytes received, or "refused". Used by window_checks.py.
 * Build: cc -O2 paste_png.c -o paste_png -lxcb */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>
/* Asks the X server for the clipboard as "image/png", delivered into a property on a hidden 1x1
   window that listens for property changes. A direct reply is one property read; an INCR reply
   arrives as a run of property updates, each read and deleted, until an empty one. It prints the
   summed byte count and exits 0, or exits 1 when it cannot connect, 2 when the connection drops
   and 3 when the owner refuses. */
static xcb_atom_t atom(xcb_connection_t *c, const char *n) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(n), n), NULL);
    xcb_atom_t a = r ? r->atom : 0; free(r); return a;
}
/* Reads the whole property and deletes it in the same request; under INCR that deletion is what
   asks the owner for the next piece, so the flush sends it at once. */
static long take(xcb_connection_t *c, xcb_window_t w, xcb_atom_t p, xcb_atom_t *type) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 1, w, p, 0, 0, 1u << 28), NULL);
    if (!r) return -1;
    long n = xcb_get_property_value_length(r); *type = r->type; free(r); xcb_flush(c); return n;
}
int main(void) {
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    uint32_t ev = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, w, s->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_EVENT_MASK, &ev);
    xcb_atom_t prop = atom(c, "PASTE_CHECK"), incr = atom(c, "INCR");
    xcb_convert_selection(c, w, atom(c, "CLIPBOARD"), atom(c, "image/png"), prop, XCB_CURRENT_TIME);
    xcb_flush(c);
    long total = 0; int pieces = 0;
    for (;;) {
        xcb_generic_event_t *e = xcb_wait_for_event(c);
        if (!e) return 2;
        /* Clearing the top bit also matches events the owner forwarded with SendEvent, which is
           how selection replies arrive. */
        int t = e->response_type & 0x7f;
        xcb_atom_t type;
        if (t == XCB_SELECTION_NOTIFY) {
            if (((xcb_selection_notify_event_t *)e)->property == XCB_ATOM_NONE) { puts("refused"); return 3; }
            long n = take(c, w, prop, &type);
            /* Any other type means the image came in a single property, so its length is the
               total. */
            if (type != incr) { total = n; free(e); break; }
            pieces = 1;
        } else if (t == XCB_PROPERTY_NOTIFY && pieces) {
            xcb_property_notify_event_t *p = (xcb_property_notify_event_t *)e;
            if (p->atom == prop && p->state == XCB_PROPERTY_NEW_VALUE) {
                long n = take(c, w, prop, &type);
                /* A zero-length piece is how the owner marks the end of an INCR transfer. */
                if (n == 0) { free(e); break; }
                total += n;
            }
        }
        free(e);
    }
    printf("%ld\n", total);
    xcb_disconnect(c);
    return 0;
}
