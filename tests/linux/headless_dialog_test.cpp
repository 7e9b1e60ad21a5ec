// The headless dialog manager: templates, the procedure's messages, controls and their
// state, a user's actions, the close-box fallback, message boxes and stale handles.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/linux/test_window.h"
#include "ui/dialog_shell.h"

namespace {

// Standard window message numbers, used here to send messages directly or to recognise them in the
// log.
enum { cb_getcount = 0x0146, cb_getlbtext = 0x0148, bm_click = 0x00F5, wm_destroy = 0x0002, wm_settext = 0x000C };

// One message as the dialog procedure received it, kept so that tests can check arrival and order.
struct seen_message {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
};

// What the test procedure does: its messages are logged; it can create controls at
// WM_INITDIALOG, end on chosen commands and leave WM_CLOSE alone.
struct procedure_script {
    std::vector<seen_message> log;
    // The lparam of WM_INITDIALOG, which should be the value given to run_dialog.
    intptr_t init_parameter_seen = 0;
    bool handle_close = true;          // WM_CLOSE ends with 77
    bool end_on_cancel = true;         // IDCANCEL ends with 2
    bool end_on_ok = true;             // IDOK ends with 1
    bool end_in_init = false;          // EndDialog(5) inside WM_INITDIALOG
    // Stays -1 until a command arrives.
    int check_seen_at_command = -1;    // BM_GETCHECK of control 10 when WM_COMMAND arrived
    // The same for the selected row of control 20. Taken during the command, it shows whether the
    // selection was made before the notification was sent.
    int selection_seen_at_command = -1;
    // Called at WM_INITDIALOG; when empty, the dialog gets no controls.
    std::function<void(void* dialog)> create;
};

// The procedure has no argument of its own for test state, so it finds the script here. It is used
// on every message without a check, so a dialog with this procedure may run only between SetUp and
// TearDown.
procedure_script* script;

intptr_t VQ_CALLBACK test_procedure(void* dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Logged before anything is done, so messages the procedure declines are recorded as well.
    // Messages sent to the dialog while it creates its controls, such as the font query, land in
    // the log after WM_INITDIALOG.
    script->log.push_back({message, wparam, lparam});
    switch (message) {
    case vq_wm_initdialog:
        script->init_parameter_seen = lparam;
        if (script->create) script->create(dialog);
        if (script->end_in_init) platform_end_dialog(dialog, 5);
        return 1;
    case vq_wm_command: {
        // The state is read while the command is being handled, so a test can tell that a click
        // had already changed the box by then.
        script->check_seen_at_command =
            (int)platform_send_message(platform_dialog_item(dialog, 10), vq_bm_getcheck, 0, 0);
        script->selection_seen_at_command =
            (int)platform_send_message(platform_dialog_item(dialog, 20), vq_cb_getcursel, 0, 0);
        // The low 16 bits are the control's id; the notification code sits above them.
        int id = (int)(wparam & 0xFFFF);
        if (id == vq_idok && script->end_on_ok) {
            platform_end_dialog(dialog, 1);
            return 1;
        }
        if (id == vq_idcancel && script->end_on_cancel) {
            platform_end_dialog(dialog, 2);
            return 1;
        }
        return 0;
    }
    case vq_wm_close:
        // Returning 0 leaves the message to the dialog manager, which answers with an IDCANCEL
        // command.
        if (!script->handle_close) return 0;
        platform_end_dialog(dialog, 77);
        return 1;
    default:
        return 0;
    }
}

// The wparams of all logged messages of one kind, in order of arrival. For WM_COMMAND these
// contain the control ids.
std::vector<unsigned> messages_of(const procedure_script& s, unsigned message)
{
    std::vector<unsigned> found;
    for (const seen_message& m : s.log)
        if (m.message == message) found.push_back((unsigned)(m.wparam));
    return found;
}

// Controls of every kind the dialogs use.
void create_sample_controls(void* dialog)
{
    // The ids that tests refer to: 10 is the check box, 20 the list, 30 the text field and 40 a
    // disabled button. The label has id -1.
    add_child_control(dialog, u"STATIC", u"Label", 0, 1, 2, 30, 40, -1);
    add_child_control(dialog, u"BUTTON", u"Check", VQ_WS_TABSTOP | VQ_BS_AUTOCHECKBOX, 5, 6, 70, 18, 10);
    void* list = add_child_control(dialog, u"COMBOBOX", u"", VQ_CBS_DROPDOWNLIST | VQ_WS_VSCROLL, 7, 8, 90, 100, 20);
    const char16_t* items[] = {u"zero", u"one", u"two"};
    for (int i = 0; i < 3; i++) {
        intptr_t index = platform_send_message(list, vq_cb_addstring, 0, (intptr_t)items[i]);
        // The data starts at 100, so that a mix-up of an item's index and its data cannot go
        // unnoticed.
        platform_send_message(list, vq_cb_setitemdata, (uintptr_t)index, 100 + i);
    }
    add_child_control(dialog, u"EDIT", u"line 1\r\nline 2", VQ_ES_MULTILINE | VQ_ES_READONLY, 9, 9, 50, 50, 30);
    add_child_control(dialog, u"BUTTON", u"Off", VQ_WS_DISABLED, 0, 0, 10, 10, 40);
    add_child_control(dialog, u"BUTTON", u"OK", VQ_BS_DEFPUSHBUTTON, 100, 100, 72, 22, vq_idok);
    add_child_control(dialog, u"BUTTON", u"Cancel", 0, 180, 100, 72, 22, vq_idcancel);
}

// Runs real dialogs through run_dialog with the scripted procedure. A test sets host.driver to act
// as the user, may adjust s to change how the procedure answers, then calls run and checks its
// result, the log and the recorded views.
struct HeadlessDialog : ::testing::Test {
    test_window host;
    procedure_script s;
    void SetUp() override
    {
        init_test_window(&host);
        // From here on test_procedure writes into this fixture's script.
        script = &s;
        s.create = create_sample_controls;
    }
    void TearDown() override { script = nullptr; }
    // Blocks until the dialog has ended and returns the value it ended with: by the script's
    // defaults 1 for OK, 2 for Cancel and 77 for the close box.
    intptr_t run(const char16_t* caption = u"Quaverly", intptr_t init = 0x1234)
    {
        return run_dialog(window_handle(&host), caption, 220, 130, test_procedure, init);
    }
};

// Follows what run_dialog is given to where it comes out: the caption cut to its first 40 units,
// the init parameter in WM_INITDIALOG, and a font the dialog can be asked for.
TEST_F(HeadlessDialog, TheTemplateGivesCaptionAndFontAndTheProcedureItsInitParameter)
{
    void* font_seen = nullptr;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        font_seen = (void*)api->send(dialog, vq_wm_getfont, 0, 0);
        api->click(dialog, vq_idok);
    };
    EXPECT_EQ(run(u"A caption longer than the forty units of a template"), 1);
    ASSERT_EQ(host.dialogs_seen.size(), 1u);
    EXPECT_EQ(host.dialogs_seen[0].caption, u"A caption longer than the forty units of");
    EXPECT_EQ(s.init_parameter_seen, 0x1234);
    EXPECT_NE(font_seen, nullptr);
    ASSERT_FALSE(s.log.empty());
    EXPECT_EQ(s.log.front().message, (unsigned)vq_wm_initdialog);
    EXPECT_EQ(s.log.back().message, (unsigned)wm_destroy);  // the last word, after the end
}

// Looks at the view recorded for the dialog rather than at live controls, since the dialog is over
// by the time of the checks.
TEST_F(HeadlessDialog, ControlsKeepWhatTheyWereCreatedWith)
{
    host.driver = [](const headless_dialog_api* api, void* dialog) { api->click(dialog, vq_idok); };
    run();
    ASSERT_EQ(host.dialogs_seen.size(), 1u);
    const dialog_view& view = host.dialogs_seen[0];
    ASSERT_EQ(view.controls.size(), 7u);
    // Views keep the order of creation, so the label, made first, is at index 0; the others are
    // looked up by id.
    const control_view& label = view.controls[0];
    EXPECT_EQ(label.class_name, u"STATIC");
    EXPECT_EQ(label.text, u"Label");
    // The label was created with style 0; add_child_control adds these two flags.
    EXPECT_EQ(label.style, VQ_WS_CHILD | VQ_WS_VISIBLE);
    EXPECT_EQ(label.id, -1);
    EXPECT_EQ(label.x, 1);
    EXPECT_EQ(label.y, 2);
    EXPECT_EQ(label.width, 30);
    EXPECT_EQ(label.height, 40);
    EXPECT_TRUE(label.has_font);
    const control_view* list = find_control(view, 20);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items, (std::vector<std::u16string>{u"zero", u"one", u"two"}));
    EXPECT_EQ(list->item_data, (std::vector<intptr_t>{100, 101, 102}));
    // Adding items does not select one.
    EXPECT_EQ(list->selection, -1);
    EXPECT_EQ(find_control(view, 30)->text, u"line 1\r\nline 2");
    EXPECT_FALSE(find_control(view, 40)->enabled);
    EXPECT_TRUE(find_control(view, 10)->enabled);
    EXPECT_EQ(find_control(view, 10)->check, 0);
}

TEST_F(HeadlessDialog, ComboBoxMessagesBehaveAsTheWindowSystemsDo)
{
    host.driver = [](const headless_dialog_api* api, void* dialog) {
        void* list = api->item(dialog, 20);
        EXPECT_EQ(api->send(list, cb_getcount, 0, 0), 3);
        EXPECT_EQ(api->send(list, vq_cb_setcursel, 2, 0), 2);
        EXPECT_EQ(api->send(list, vq_cb_getcursel, 0, 0), 2);
        EXPECT_EQ(api->send(list, vq_cb_setcursel, 3, 0), vq_cb_err);  // out of range clears it
        EXPECT_EQ(api->send(list, vq_cb_getcursel, 0, 0), vq_cb_err);
        EXPECT_EQ(api->send(list, vq_cb_setcursel, 1, 0), 1);
        // Index -1 is the usual way to clear a selection. The answer is vq_cb_err although the
        // request succeeds, so the result alone cannot tell the two apart.
        EXPECT_EQ(api->send(list, vq_cb_setcursel, (uintptr_t)-1, 0), vq_cb_err);
        EXPECT_EQ(api->send(list, vq_cb_getcursel, 0, 0), vq_cb_err);
        EXPECT_EQ(api->send(list, vq_cb_getitemdata, 1, 0), 101);
        EXPECT_EQ(api->send(list, vq_cb_getitemdata, 3, 0), vq_cb_err);
        EXPECT_EQ(api->send(list, vq_cb_setitemdata, 7, 5), vq_cb_err);
        char16_t text[16] = {};
        // The answer is the length without the terminating 0: 3 units for "one".
        EXPECT_EQ(api->send(list, cb_getlbtext, 1, (intptr_t)text), 3);
        EXPECT_EQ(std::u16string(text), u"one");
        EXPECT_EQ(api->send(list, cb_getlbtext, 9, (intptr_t)text), vq_cb_err);
        // Buttons know nothing of lists, lists nothing of checks.
        EXPECT_EQ(api->send(api->item(dialog, 10), vq_cb_addstring, 0, (intptr_t)u"x"), 0);
        EXPECT_EQ(api->send(list, vq_bm_getcheck, 0, 0), 0);
        // A push button has no check state; a check box has.
        api->send(api->item(dialog, vq_idok), vq_bm_setcheck, vq_bst_checked, 0);
        EXPECT_EQ(api->send(api->item(dialog, vq_idok), vq_bm_getcheck, 0, 0), 0);
        api->send(api->item(dialog, 10), vq_bm_setcheck, vq_bst_checked, 0);
        EXPECT_EQ(api->send(api->item(dialog, 10), vq_bm_getcheck, 0, 0), vq_bst_checked);
        api->send(api->item(dialog, 30), wm_settext, 0, (intptr_t)u"new text");
        EXPECT_EQ(std::u16string(api->text(api->item(dialog, 30))), u"new text");
        api->click(dialog, vq_idcancel);
    };
    EXPECT_EQ(run(), 2);
}

// The procedure reads the box during each command. The three clicks must show it as 1, 0 and 1; if
// the toggle came after the command, the values would be 0, 1 and 0.
TEST_F(HeadlessDialog, AClickTogglesACheckBoxBeforeTheCommandArrives)
{
    std::vector<int> checks;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        api->click(dialog, 10);
        checks.push_back(s.check_seen_at_command);
        api->click(dialog, 10);
        checks.push_back(s.check_seen_at_command);
        api->send(api->item(dialog, 10), bm_click, 0, 0);  // BM_CLICK is a click too
        checks.push_back(s.check_seen_at_command);
        api->click(dialog, vq_idok);
    };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(checks, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(messages_of(s, vq_wm_command), (std::vector<unsigned>{10, 10, 10, vq_idok}));  // BN_CLICKED is 0
}

// Only the valid pick sends a command. Its wparam holds id 20 in the low half and code 1 in the
// high half, while the two picks outside the list leave no trace in the log.
TEST_F(HeadlessDialog, PickingSelectsAndThenNotifies)
{
    std::vector<unsigned> commands;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        api->pick(dialog, 20, 2);
        EXPECT_EQ(s.selection_seen_at_command, 2);
        api->pick(dialog, 20, 3);  // no such item: nothing happens
        api->pick(dialog, 20, -1);
        api->click(dialog, vq_idok);
    };
    run();
    EXPECT_EQ(messages_of(s, vq_wm_command), (std::vector<unsigned>{20u | (1u << 16), vq_idok}));  // CBN_SELCHANGE
}

// Four actions that must not reach the procedure; the OK click at the end shows that the dialog
// still responds.
TEST_F(HeadlessDialog, DisabledAndMissingControlsIgnoreTheUser)
{
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        api->click(dialog, 40);   // disabled
        api->click(dialog, 999);  // absent
        api->click(dialog, -1);   // a label
        api->pick(dialog, 10, 0); // not a list
        EXPECT_TRUE(messages_of(s, vq_wm_command).empty());
        api->click(dialog, vq_idok);
    };
    EXPECT_EQ(run(), 1);
}

// The result tells which way the procedure ended the dialog: 2 after an IDCANCEL command, 77 in
// WM_CLOSE. The last two cases have no driver, and the dialog is then closed as if by the close
// box.
TEST_F(HeadlessDialog, EscapeSendsCancelAndTheCloseBoxSendsClose)
{
    struct outcome_case {
        const char* name;
        std::function<void(const headless_dialog_api*, void*)> act;
        bool handle_close;
        intptr_t result;
        // The wparams of the commands the procedure should have seen; empty when WM_CLOSE ended
        // the dialog directly.
        std::vector<unsigned> commands;
    };
    const outcome_case cases[] = {
        {"escape", [](const headless_dialog_api* api, void* d) { api->escape(d); }, true, 2, {vq_idcancel}},
        {"close box", [](const headless_dialog_api* api, void* d) { api->close_box(d); }, true, 77, {}},
        // A procedure that leaves WM_CLOSE alone gets IDCANCEL from the dialog manager.
        {"close box, default", [](const headless_dialog_api* api, void* d) { api->close_box(d); }, false, 2,
         {vq_idcancel}},
        {"no action: closed for the driver", nullptr, true, 77, {}},
        {"no action, default close", nullptr, false, 2, {vq_idcancel}},
    };
    for (const outcome_case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one script, so the log has to be emptied before each run.
        s.log.clear();
        s.handle_close = c.handle_close;
        host.driver = c.act;
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(messages_of(s, vq_wm_command), c.commands);
    }
}

// The procedure ends on neither WM_CLOSE nor IDCANCEL, and the driver only clicks the check box.
// The run must still return, with vq_idcancel from the dialog manager rather than the procedure's
// own 2.
TEST_F(HeadlessDialog, ADialogThatRefusesToEndIsCancelledAfterTheDriver)
{
    s.handle_close = false;
    s.end_on_cancel = false;
    host.driver = [](const headless_dialog_api* api, void* dialog) { api->click(dialog, 10); };
    EXPECT_EQ(run(), vq_idcancel);
}

// With the dialog already ended at WM_INITDIALOG, no driver is called and no view is recorded, but
// the value 5 still comes back.
TEST_F(HeadlessDialog, EndingInInitDialogSkipsTheDriver)
{
    s.end_in_init = true;
    EXPECT_EQ(run(), 5);
    EXPECT_TRUE(host.dialogs_seen.empty());
}

// The first ending counts: the result stays 1, and none of the four later actions produces a
// command.
TEST_F(HeadlessDialog, ActionsAfterTheEndAreIgnored)
{
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        api->click(dialog, vq_idok);
        EXPECT_TRUE(api->is_ended(dialog));
        api->click(dialog, vq_idcancel);
        api->escape(dialog);
        api->close_box(dialog);
        api->click(dialog, 10);
    };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(messages_of(s, vq_wm_command), std::vector<unsigned>{vq_idok});
}

// The dialog and one control keep separate values, and a window that was given none reads as 0.
TEST_F(HeadlessDialog, UserDataBelongsToEachWindow)
{
    host.driver = [](const headless_dialog_api* api, void* dialog) {
        platform_set_user_data(dialog, 11);
        platform_set_user_data(api->item(dialog, 10), 22);
        EXPECT_EQ(platform_get_user_data(dialog), 11);
        EXPECT_EQ(platform_get_user_data(api->item(dialog, 10)), 22);
        EXPECT_EQ(platform_get_user_data(api->item(dialog, 20)), 0);
        api->click(dialog, vq_idok);
    };
    EXPECT_EQ(run(), 1);
}

// Takes handles from a finished dialog, the address of an ordinary variable and null, and expects
// the same neutral answer from each call.
TEST_F(HeadlessDialog, StaleAndForeignHandlesReadAsNothing)
{
    void* old_dialog = nullptr;
    void* old_control = nullptr;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        old_dialog = dialog;
        old_control = api->item(dialog, 10);
        api->click(dialog, vq_idok);
    };
    run();
    ASSERT_NE(old_control, nullptr);
    const headless_dialog_api* api = nullptr;
    // A second dialog is run to get hold of the driver functions, which are then called outside a
    // driver. By then the first dialog's handles are long out of use.
    host.driver = [&](const headless_dialog_api* a, void* dialog) {
        api = a;
        a->click(dialog, vq_idok);
    };
    run();
    int local = 0;
    void* foreign = &local;
    for (void* handle : {old_dialog, old_control, foreign, (void*)nullptr}) {
        EXPECT_EQ(platform_send_message(handle, vq_bm_getcheck, 0, 0), 0);
        EXPECT_EQ(platform_dialog_item(handle, 10), nullptr);
        EXPECT_EQ(platform_get_user_data(handle), 0);
        // Has no result to check; the call must simply do nothing for a handle that is not a
        // running dialog.
        platform_end_dialog(handle, 3);
        EXPECT_EQ(api->control_count(handle), 0);
        EXPECT_EQ(std::u16string(api->text(handle)), u"");
        // A handle that is not a live dialog counts as ended, so code that loops until the end
        // would stop.
        EXPECT_TRUE(api->is_ended(handle));
    }
    // Starts as something other than null, so the check below shows that the refused call reset
    // it.
    void* control = &control;
    EXPECT_EQ(platform_create_control(foreign, u"BUTTON", u"x", 0, 0, 0, 1, 1, 1, nullptr, &control), platform_refused);
    EXPECT_EQ(control, nullptr);
}

// A template as the plug-in's dialogs have it: popup with a caption and a font, no items.
void write_template(unsigned char block[dialog_template_bytes], const char16_t* caption, uint16_t width,
                    uint16_t height)
{
    memset(block, 0, dialog_template_bytes);
    const unsigned char head[] = {0xC0, 0x08, 0xC8, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    memcpy(block, head, sizeof head);
    size_t at = sizeof head;
    // Appends one 16-bit unit, low byte first, and moves on. It does not check the end of the
    // block, so captions passed in here have to be short enough to fit.
    auto unit = [&](uint16_t u) {
        block[at] = (unsigned char)(u & 0xFF);
        block[at + 1] = (unsigned char)(u >> 8);
        at += 2;
    };
    unit(width);
    unit(height);
    unit(0);  // no menu
    unit(0);  // the standard class
    for (const char16_t* c = caption; *c; c++) unit(*c);
    unit(0);
    unit(9);  // point size
    for (const char16_t* c = u"MS Shell Dlg"; *c; c++) unit(*c);
    unit(0);
}

// Each case spoils one argument of an otherwise valid call, so a refusal can be traced to it.
TEST_F(HeadlessDialog, TemplatesItCannotBuildAreRefused)
{
    // Dialog templates are expected on a 4-byte boundary, which a plain byte array would not
    // guarantee.
    alignas(4) unsigned char block[dialog_template_bytes];
    write_template(block, u"x", 10, 10);
    unsigned char with_items[dialog_template_bytes];
    memcpy(with_items, block, sizeof block);
    // Byte 8 is the low byte of the item count.
    with_items[8] = 1;  // one control in the template
    unsigned char extended[dialog_template_bytes];
    memcpy(extended, block, sizeof block);
    // The units 1 and 0xFFFF at the start are what marks an extended template, which has a
    // different layout.
    extended[0] = 1, extended[1] = 0, extended[2] = 0xFF, extended[3] = 0xFF;
    int not_a_window = 0;
    struct refused_case {
        const char* what;
        const void* dialog_template;
        void* parent;
        platform_dialog_proc procedure;
    };
    const refused_case cases[] = {
        {"no template", nullptr, window_handle(&host), test_procedure},
        {"no procedure", block, window_handle(&host), nullptr},
        {"items in the template", with_items, window_handle(&host), test_procedure},
        {"an extended template", extended, window_handle(&host), test_procedure},
        {"a parent that is no window", block, &not_a_window, test_procedure},
    };
    for (const refused_case& c : cases) {
        // A value that no ending here produces: if it is still there afterwards, the refused call
        // did not write a result.
        intptr_t ended_with = 55;
        EXPECT_EQ(platform_run_dialog_template(nullptr, c.dialog_template, c.parent, c.procedure, 0, &ended_with),
                  platform_refused)
            << c.what;
        EXPECT_EQ(ended_with, 55) << c.what << ": nothing ended";
    }
    // No refused call may have reached the procedure, not even with WM_INITDIALOG.
    EXPECT_TRUE(s.log.empty());
    // No owner: nobody drives it, so it is closed with the close box.
    intptr_t ended_with = 0;
    // The same block is accepted here, so the refusals above were not caused by the template
    // itself. 77 is the script's answer to WM_CLOSE.
    EXPECT_EQ(platform_run_dialog_template(nullptr, block, nullptr, test_procedure, 0, &ended_with), platform_ok);
    EXPECT_EQ(ended_with, 77);
}

// With the font bit cleared, the point size and typeface that write_template put after the title
// are not to be read. The dialog reports no font, and the controls created in it get none.
TEST_F(HeadlessDialog, ATemplateWithoutFontGivesNoFont)
{
    alignas(4) unsigned char block[dialog_template_bytes];
    write_template(block, u"No font", 10, 10);
    block[0] &= (unsigned char)~0x40;  // DS_SETFONT off: the title is the template's end
    std::vector<dialog_view> views;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        EXPECT_EQ(api->send(dialog, vq_wm_getfont, 0, 0), 0);
        EXPECT_EQ(std::u16string(api->caption(dialog)), u"No font");
        // Recorded inside the driver, while the dialog and its controls exist.
        views.push_back(look_at_dialog(api, dialog));
        api->click(dialog, vq_idok);
    };
    intptr_t ended_with = 0;
    EXPECT_EQ(platform_run_dialog_template(nullptr, block, window_handle(&host), test_procedure, 0, &ended_with),
              platform_ok);
    EXPECT_EQ(ended_with, 1);
    ASSERT_EQ(views.size(), 1u);
    for (const control_view& c : views[0].controls) EXPECT_FALSE(c.has_font);
}

TEST_F(HeadlessDialog, MessageBoxesGoToTheOwner)
{
    // An answer other than vq_idok, so that a reply from the owner can be told from the default
    // given when there is none.
    host.message_box_answer = 7;
    EXPECT_EQ(platform_message_box(window_handle(&host), u"text", u"caption", 0x30), 7);
    // From inside a dialog, the dialog's owner answers.
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        // The box is asked for with the dialog, and below with one of its controls, as owner; both
        // requests must end up at the host window.
        EXPECT_EQ(platform_message_box(dialog, u"inner", u"box", 0x40), 7);
        EXPECT_EQ(platform_message_box(api->item(dialog, 10), u"from a control", u"box", 0), 7);
        api->click(dialog, vq_idok);
    };
    run();
    ASSERT_EQ(host.message_boxes.size(), 3u);
    EXPECT_EQ(host.message_boxes[0].text, u"text");
    EXPECT_EQ(host.message_boxes[0].caption, u"caption");
    EXPECT_EQ(host.message_boxes[0].flags, 0x30u);
    EXPECT_EQ(host.message_boxes[1].text, u"inner");
    // Nobody to ask: the box's only button.
    EXPECT_EQ(platform_message_box(nullptr, u"text", u"caption", 0), vq_idok);
}

// Runs one dialog from inside another's driver. Both belong in the end to the same host, so the
// same driver is called again for the inner one, and depth tells the two calls apart.
TEST_F(HeadlessDialog, DialogsNestAndEachEndsOnItsOwn)
{
    intptr_t inner_result = 0;
    int depth = 0;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        if (depth++ == 0) {
            // Returns only when the inner dialog has ended. The outer one must still be open then,
            // with its own caption.
            inner_result = run_dialog(dialog, u"Inner", 100, 100, test_procedure, 0);
            EXPECT_FALSE(api->is_ended(dialog));
            EXPECT_EQ(std::u16string(api->caption(dialog)), u"Quaverly");
            api->click(dialog, vq_idok);
        } else {
            api->escape(dialog);
        }
    };
    EXPECT_EQ(run(), 1);
    // Escape ended the inner dialog with 2, while OK ended the outer one with 1.
    EXPECT_EQ(inner_result, 2);
    // Views are in the order the dialogs opened, so the inner one is second.
    ASSERT_EQ(host.dialogs_seen.size(), 2u);
    EXPECT_EQ(host.dialogs_seen[1].caption, u"Inner");
}

// add_child_control: the visible-child style, the dialog's font, and a failed creation.
TEST_F(HeadlessDialog, ChildControlsAreVisibleChildrenWithTheDialogsFont)
{
    // Not null at first, so that the null expected at the end must have come from
    // add_child_control.
    void* failed = &failed;
    size_t font_queries_before = 0, font_queries_after = 0;
    // Replaces the sample controls. The font queries are counted from the procedure's log after
    // each creation: one after the first, two after the failed one.
    s.create = [&](void* dialog) {
        add_child_control(dialog, u"BUTTON", u"Plain", 0, 0, 0, 10, 10, 50);
        font_queries_before = messages_of(s, vq_wm_getfont).size();
        failed = add_child_control(dialog, u"NoSuchClass", u"x", 0, 0, 0, 10, 10, 51);
        font_queries_after = messages_of(s, vq_wm_getfont).size();
    };
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        void* plain = api->item(dialog, 50);
        EXPECT_EQ(api->style(plain), VQ_WS_CHILD | VQ_WS_VISIBLE);
        void* font = (void*)api->send(dialog, vq_wm_getfont, 0, 0);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ((void*)api->send(plain, vq_wm_getfont, 0, 0), font);
        api->click(dialog, vq_idok);
    };
    run();
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(font_queries_before, 1u);
    EXPECT_EQ(font_queries_after, 2u);  // asked even though the control was not made
    EXPECT_TRUE(messages_of(s, vq_wm_setfont).empty());  // the font goes to controls only
}

// The settings dialog takes only OK as a change: one that never opened must not read as OK.
TEST_F(HeadlessDialog, ADialogThatCannotBeCreatedEndsAsCancelled)
{
    int not_a_window = 0;
    // The parent is no window, so no dialog opens; run_dialog turns that into vq_idcancel, which a
    // caller handles like a user's Cancel.
    EXPECT_EQ(run_dialog(&not_a_window, u"Quaverly", 220, 130, test_procedure, 0), vq_idcancel);
    EXPECT_TRUE(s.log.empty()) << "the procedure must not have run";
}

// The host is a window, but not a running dialog, so it cannot take controls; null as the parent
// is turned down the same way.
TEST_F(HeadlessDialog, ControlsOutsideARunningDialogAreNotMade)
{
    EXPECT_EQ(add_child_control(window_handle(&host), u"BUTTON", u"x", 0, 0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(add_child_control(nullptr, u"BUTTON", u"x", 0, 0, 0, 1, 1, 1), nullptr);
}

}  // namespace
