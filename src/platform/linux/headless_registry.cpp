// Which dialogs are open. Handles are addresses, and a stale or foreign one must never be
// followed, so every handle is looked up here first. Dialogs may run on several threads.
#include <pthread.h>

#include "platform/linux/headless_windows.h"

// Guards the table, and also the growth of a dialog's control list, which live_control walks.
static pthread_mutex_t registry_lock = PTHREAD_MUTEX_INITIALIZER;
static headless_dialog* open_dialogs[headless_max_dialogs];

int register_dialog(headless_dialog* dialog)
{
    int done = -1;
    pthread_mutex_lock(&registry_lock);
    // The test of done stops at the first free slot; without it the dialog would take every free
    // one. With no slot free the result stays -1.
    for (int i = 0; i < headless_max_dialogs && done < 0; i++)
        if (!open_dialogs[i]) {
            open_dialogs[i] = dialog;
            done = 0;
        }
    pthread_mutex_unlock(&registry_lock);
    return done;
}

void unregister_dialog(headless_dialog* dialog)
{
    pthread_mutex_lock(&registry_lock);
    for (int i = 0; i < headless_max_dialogs; i++)
        if (open_dialogs[i] == dialog) open_dialogs[i] = nullptr;
    pthread_mutex_unlock(&registry_lock);
}

// Compares addresses and never follows window. The lock is released on return, so the result holds
// only until the dialog is unregistered.
headless_dialog* live_dialog(void* window)
{
    headless_dialog* found = nullptr;
    if (!window) return nullptr;
    pthread_mutex_lock(&registry_lock);
    for (int i = 0; i < headless_max_dialogs && !found; i++)
        if (open_dialogs[i] == window) found = open_dialogs[i];
    pthread_mutex_unlock(&registry_lock);
    return found;
}

// A control is live only while attached to a registered dialog: unregistering the dialog makes its
// controls' handles stale as well.
headless_control* live_control(void* window)
{
    headless_control* found = nullptr;
    if (!window) return nullptr;
    pthread_mutex_lock(&registry_lock);
    for (int i = 0; i < headless_max_dialogs && !found; i++) {
        headless_dialog* dialog = open_dialogs[i];
        if (!dialog) continue;
        for (int k = 0; k < dialog->control_count && !found; k++)
            if (dialog->controls[k] == window) found = dialog->controls[k];
    }
    pthread_mutex_unlock(&registry_lock);
    return found;
}

int attach_control(headless_dialog* dialog, headless_control* control)
{
    int done = -1;
    pthread_mutex_lock(&registry_lock);
    // A full dialog stores nothing, so after -1 the control is still the caller's to dispose of.
    if (dialog->control_count < headless_max_controls) {
        dialog->controls[dialog->control_count++] = control;
        done = 0;
    }
    pthread_mutex_unlock(&registry_lock);
    return done;
}

// When controls share an identifier, the one attached first is found. The dialog must be live or
// null, as it is followed without a registry lookup.
headless_control* dialog_control_by_id(headless_dialog* dialog, int id)
{
    if (!dialog) return nullptr;
    for (int k = 0; k < dialog->control_count; k++)
        if (dialog->controls[k]->id == id) return dialog->controls[k];
    return nullptr;
}

headless_control* dialog_control_at(headless_dialog* dialog, int index)
{
    if (!dialog || index < 0 || index >= dialog->control_count) return nullptr;
    return dialog->controls[index];
}

