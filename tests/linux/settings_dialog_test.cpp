// The settings dialog as a user sees and uses it: its eight controls read back, the lists'
// selections for several current settings, and what OK, Cancel, Escape and the close box do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/dialog_layouts.h"
#include "settings/player_settings.h"
#include "support/settings_checks.h"
#include "support/linux/test_window.h"
#include "ui/dialog_shell.h"
#include "ui/settings_dialog.h"

namespace {

// Each test gets its own window and starts from and leaves behind the same settings. The current
// settings outlive a test, so a test that stores others would otherwise change what the next one
// opens on. The four values are, in order, interpolation, separation, Amiga filter and play-all.
struct SettingsDialog : ::testing::Test {
    test_window host;
    void SetUp() override
    {
        init_test_window(&host);
        set_current({1, 100, 0, 0});
    }
    void TearDown() override { set_current({1, 100, 0, 0}); }
    // Opens the dialog and returns its result once it has ended: 1 after OK, 0 after any other
    // end. The driver plays the user while the dialog is open. With a null driver nobody touches
    // the controls and the result is 0, while host.dialogs_seen still holds what was shown.
    intptr_t run(std::function<void(const headless_dialog_api*, void*)> driver)
    {
        // Replaced on every run, so a driver whose lambda refers to a caller's locals is not used
        // again by the next run.
        host.driver = driver;
        return run_dialog(window_handle(&host), u"Quaverly", 220, 130, settings_dialog_proc, 0);
    }
};

TEST_F(SettingsDialog, ShowsItsEightControlsExactly)
{
    const expected_control* table = settings_dialog_layout;
    run(nullptr);
    ASSERT_EQ(host.dialogs_seen.size(), 1u);
    const dialog_view& view = host.dialogs_seen[0];
    EXPECT_EQ(view.caption, u"Quaverly");
    // Must stop the test on a mismatch: the loop below indexes the view and the table with the
    // same count.
    ASSERT_EQ(view.controls.size(), (size_t)settings_dialog_control_count);
    for (size_t i = 0; i < (size_t)settings_dialog_control_count; i++) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1);
        const control_view& c = view.controls[i];
        EXPECT_EQ(c.class_name, table[i].class_name);
        EXPECT_EQ(c.text, table[i].text);
        EXPECT_EQ(c.style, table[i].style);
        EXPECT_EQ(c.x, table[i].x);
        EXPECT_EQ(c.y, table[i].y);
        EXPECT_EQ(c.width, table[i].width);
        EXPECT_EQ(c.height, table[i].height);
        EXPECT_EQ(c.id, table[i].id);
        EXPECT_TRUE(c.enabled);
        EXPECT_TRUE(c.has_font);
    }
    EXPECT_EQ(view.controls[1].items,
              (std::vector<std::u16string>{u"Nearest (authentic)", u"Linear", u"Spline"}));
    // The data beside each row is the value that gets stored. For interpolation it equals the row
    // number; for separation it does not: row 1 carries 70 and row 3 carries 0.
    EXPECT_EQ(view.controls[1].item_data, (std::vector<intptr_t>{0, 1, 2}));
    EXPECT_EQ(view.controls[3].items,
              (std::vector<std::u16string>{u"100% (Amiga hard pan)", u"70%", u"50%", u"Mono"}));
    EXPECT_EQ(view.controls[3].item_data, (std::vector<intptr_t>{100, 70, 50, 0}));
}

TEST_F(SettingsDialog, OpensOnTheCurrentSettings)
{
    struct opening_case {
        player_settings current;
        // Expected row numbers and check states, not setting values: a separation of 50 is
        // expected as row 2.
        int interpolation_item, separation_item, amiga_check, play_all_check;
    };
    // Separation is matched exactly, not by nearness: 1 equals none of 100, 70, 50 and 0, so it
    // opens on row 0 although Mono is only one away.
    const opening_case cases[] = {
        {{1, 100, 0, 0}, 1, 0, 0, 0},  // the defaults: Linear, 100%, both unchecked
        {{0, 80, 1, 0}, 0, 0, 1, 0},   // 80 is no row: the first row
        {{2, 0, 0, 1}, 2, 3, 0, 1},    // Mono
        {{1, 70, 1, 1}, 1, 1, 1, 1},
        {{0, 50, 0, 0}, 0, 2, 0, 0},
        {{2, 1, 0, 0}, 2, 0, 0, 0},
    };
    for (const opening_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "separation " << c.current.separation);
        set_current(c.current);
        // The window is shared by all cases, so the views of earlier runs must go before exactly
        // one is expected.
        host.dialogs_seen.clear();
        EXPECT_EQ(run(nullptr), 0);
        ASSERT_EQ(host.dialogs_seen.size(), 1u);
        const dialog_view& view = host.dialogs_seen[0];
        EXPECT_EQ(find_control(view, settings_id_interpolation)->selection, c.interpolation_item);
        EXPECT_EQ(find_control(view, settings_id_separation)->selection, c.separation_item);
        EXPECT_EQ(find_control(view, settings_id_amiga_filter)->check, c.amiga_check);
        EXPECT_EQ(find_control(view, settings_id_play_all)->check, c.play_all_check);
        expect_current(c.current);  // opening and closing changes nothing
    }
}

TEST_F(SettingsDialog, OkStoresTheChoicesAndOtherEndsKeepTheOldValues)
{
    // The user changes everything, then ends the dialog one way or another.
    auto change_all = [](const headless_dialog_api* api, void* dialog) {
        // Picks go by row and clicks toggle. From {0, 70, 1, 0}, row 2 gives interpolation 2, row
        // 3 gives separation 0, the filter goes from 1 to 0 and play-all from 0 to 1: {2, 0, 0,
        // 1}.
        api->pick(dialog, settings_id_interpolation, 2);
        api->pick(dialog, settings_id_separation, 3);
        api->click(dialog, settings_id_amiga_filter);
        api->click(dialog, settings_id_play_all);
    };
    struct ending_case {
        const char* name;
        std::function<void(const headless_dialog_api*, void*)> end;
        intptr_t result;
        player_settings after;
    };
    // Differs from the changed values in all four fields, so a single field stored by mistake on
    // Cancel would show.
    const player_settings before = {0, 70, 1, 0};
    // The cases that send 0x0111 go past the buttons. The low 16 bits of the first parameter are
    // the identifier and the next 16 the notification code, so 1 | (5 << 16) is identifier 1 with
    // code 5.
    const ending_case cases[] = {
        {"OK", [](const headless_dialog_api* api, void* d) { api->click(d, vq_idok); }, 1, {2, 0, 0, 1}},
        {"Cancel", [](const headless_dialog_api* api, void* d) { api->click(d, vq_idcancel); }, 0, before},
        {"Escape", [](const headless_dialog_api* api, void* d) { api->escape(d); }, 0, before},
        {"close box", [](const headless_dialog_api* api, void* d) { api->close_box(d); }, 0, before},
        {"driver leaves it open", [](const headless_dialog_api*, void*) {}, 0, before},
        // Any notification code from identifier 1 is OK.
        {"id 1, code 5", [](const headless_dialog_api* api, void* d) { api->send(d, 0x0111, 1u | (5u << 16), 0); },
         1, {2, 0, 0, 1}},
        {"IDCANCEL sent", [](const headless_dialog_api* api, void* d) { api->send(d, 0x0111, 2, 0); }, 0, before},
    };
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for every case: after an OK the settings are {2, 0, 0, 1}, and the toggling
        // clicks would then lead to other values.
        set_current(before);
        EXPECT_EQ(run([&](const headless_dialog_api* api, void* dialog) {
                      change_all(api, dialog);
                      c.end(api, dialog);
                  }),
                  c.result);
        expect_current(c.after);
    }
}

TEST_F(SettingsDialog, OkWithoutTouchingStoresWhatItShows)
{
    struct untouched_case {
        player_settings before, after;
    };
    // OK reads the rows back rather than noticing whether the user changed them, so values that
    // have a row come back unchanged.
    const untouched_case cases[] = {
        {{1, 80, 0, 0}, {1, 100, 0, 0}},  // 80 showed as the first row: 100 is stored
        {{1, 100, 0, 0}, {1, 100, 0, 0}},
        {{2, 0, 1, 1}, {2, 0, 1, 1}},
    };
    for (const untouched_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "separation " << c.before.separation);
        set_current(c.before);
        EXPECT_EQ(run([](const headless_dialog_api* api, void* dialog) { api->click(dialog, vq_idok); }), 1);
        expect_current(c.after);
    }
    // The same 80 also opens on the 100% row, but only OK stores the row; Cancel keeps 80.
    set_current({1, 80, 0, 0});
    EXPECT_EQ(run([](const headless_dialog_api* api, void* dialog) { api->click(dialog, vq_idcancel); }), 0);
    expect_current({1, 80, 0, 0});
}

TEST_F(SettingsDialog, CheckingTheFilterAndConfirmingSetsIt)
{
    // The fixture starts with the filter at 0, so one click checks it; the other three values must
    // come through OK unchanged.
    EXPECT_EQ(run([](const headless_dialog_api* api, void* dialog) {
                  api->click(dialog, settings_id_amiga_filter);
                  api->click(dialog, vq_idok);
              }),
              1);
    expect_current({1, 100, 1, 0});
}

TEST_F(SettingsDialog, AListWithoutSelectionLeavesItsSettingOnOk)
{
    // Neither value sits in the first row, so falling back to row 0 would give 0 and 100 and fail
    // the check.
    set_current({2, 50, 0, 0});
    EXPECT_EQ(run([](const headless_dialog_api* api, void* dialog) {
                  // Setting the selection to -1 clears it, so OK finds no row to take a value
                  // from. The message goes to the list itself, not to the dialog.
                  api->send(api->item(dialog, settings_id_interpolation), vq_cb_setcursel, (uintptr_t)-1, 0);
                  api->send(api->item(dialog, settings_id_separation), vq_cb_setcursel, (uintptr_t)-1, 0);
                  // This change must still be stored, which shows that OK ran and skipped only the
                  // two lists.
                  api->click(dialog, settings_id_play_all);
                  api->click(dialog, vq_idok);
              }),
              1);
    expect_current({2, 50, 0, 1});
}

TEST_F(SettingsDialog, OtherCommandsAndMessagesAreLeftAlone)
{
    EXPECT_EQ(run([](const headless_dialog_api* api, void* dialog) {
                  EXPECT_EQ(api->send(dialog, 0x0111, 2101u | (1u << 16), 0), 0);
                  EXPECT_EQ(api->send(dialog, 0x0111, 3, 0), 0);
                  // Has to be asked before the Cancel below: a dialog ended early with 0 would
                  // give the same final result.
                  EXPECT_FALSE(api->is_ended(dialog));
                  api->click(dialog, vq_idcancel);
              }),
              0);
    // Called directly with a null dialog, so the answer to this message must not depend on a
    // window.
    EXPECT_EQ(settings_dialog_proc(nullptr, 0x0200, 0, 0), 0);
}

}  // namespace
