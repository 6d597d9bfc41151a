// SPDX-License-Identifier: GPL-3.0-or-later
/* Asks the Wayland compositor for an activation token, as a launcher does
 * for the program it starts, and prints it. Exit code 2 when the compositor
 * offers no xdg-activation. */
#include <stdio.h>
#include <string.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client.h"

// Set by global during the first roundtrip; it stays null when the compositor lists no
// xdg_activation_v1, and main then exits with code 2.
static struct xdg_activation_v1 *activation;
// Set by token_done; it ends the dispatch loop in main and selects exit code 0.
static int received;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    // Binds version 1 whatever version the compositor advertises.
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void token_done(void *data, struct xdg_activation_token_v1 *token, const char *text)
{
    (void)data;
    (void)token;
    printf("%s\n", text);
    received = 1;
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wltoken: cannot connect to the Wayland compositor\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // One roundtrip delivers the globals announced so far, so activation is either bound or known
    // to be absent before the check below.
    wl_display_roundtrip(display);
    if (!activation) {
        fprintf(stderr, "wltoken: the compositor offers no xdg_activation_v1\n");
        return 2;
    }
    struct xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
    xdg_activation_token_v1_set_app_id(token, "wltoken");
    // The compositor answers only after commit, so the token text arrives as a later done event.
    xdg_activation_token_v1_commit(token);
    // Dispatches until token_done has run or the connection fails (-1); on failure received stays
    // 0 and the exit code is 1.
    while (!received && wl_display_dispatch(display) != -1) {
    }
    wl_display_disconnect(display);
    return received ? 0 : 1;
}
