// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/setup_screen.hpp"

#include <algorithm>

#include "timer/model/finish_records.hpp"

#include "popups/err001.hpp"
#include "screen/attribute.hpp"
#include "timer/model/race_settings_rules.hpp"
#include "timer/screens/mouse_poll.hpp"
#include "timer/screens/setup_screen_layout.hpp"

namespace talvorn::timer {

SetupScreen::SetupScreen(ProgramServices& services, ProgramState& state)
    : state_(state),
      screen_(services.screen),
      table_(setup_screen_table()),
      items_(table_.items()) {}

SetupOutcome SetupScreen::run() {
    draw();
    for (;;) {
        if (const auto outcome = pass()) {
            return *outcome;
        }
    }
}

void SetupScreen::draw() {
    screen_.display_range(items_, 0, setup_static_item_count(table_));
    for (const Field field :
         {Field::RaceName, Field::FileSaveName, Field::StartingBib, Field::EndingBib}) {
        screen::ScreenItem& item = items_[item_of(field)];
        item.value = field_value(field);
        item.attribute = screen::kGreyOnBlack;
        screen_.display_range(items_, item_of(field), 1);
    }
    draw_location_choice();
}

void SetupScreen::draw_location_choice() {
    const bool diskette = state_.settings.file_location == FileLocation::Diskette;
    const std::size_t current = table_.index_of(SetupTarget::CurrentDirectory);
    const std::size_t drive = table_.index_of(SetupTarget::Diskette);
    items_[current].attribute = diskette ? screen::kGreyOnBlack : screen::kBlackOnLightRed;
    items_[drive].attribute = diskette ? screen::kBlackOnLightRed : screen::kGreyOnBlack;
    // The two choices are neighbouring rows: one display shows both.
    screen_.display_range(items_, std::min(current, drive),
                          (current > drive ? current - drive : drive - current) + 1);
}

std::optional<SetupOutcome> SetupScreen::pass() {
    if (pending_click_) {
        const ClickRecord click = *pending_click_;
        pending_click_.reset();
        if (const auto target = table_.target_at(click.line, click.column)) {
            return dispatch(*target);
        }
        return std::nullopt;
    }
    poll_mouse(screen_, state_.mouse_handle, state_.click);
    if (state_.click.state != ClickState::None) {
        if (const auto target = table_.target_at(state_.click.line, state_.click.column)) {
            return dispatch(*target);
        }
        return std::nullopt;
    }
    if (!screen_.keyboard_status()) {
        screen_.wait_for_input(std::nullopt);
        return std::nullopt;
    }
    // Only Escape means something here: fields open by clicking them alone.
    // Without a mouse, Enter stands for OK, so a race can still be timed with
    // the settings shown.
    const screen::KeyRecord key = screen_.read_key();
    if (key == screen::KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
        return SetupOutcome::Quit;
    }
    if (!state_.mouse_present && key == screen::KeyRecord{screen::kNormalEnd, 0}) {
        return ok();
    }
    return std::nullopt;
}

std::optional<SetupOutcome> SetupScreen::dispatch(SetupTarget target) {
    switch (target) {
        case SetupTarget::RaceName:
            follow_click_that_ended(name_input(Field::RaceName));
            break;
        case SetupTarget::FileSaveName:
            follow_click_that_ended(name_input(Field::FileSaveName));
            break;
        case SetupTarget::StartingBib:
            follow_click_that_ended(starting_bib_input());
            break;
        case SetupTarget::EndingBib:
            follow_click_that_ended(ending_bib_input());
            break;
        case SetupTarget::CurrentDirectory:
            state_.settings.file_location = FileLocation::CurrentDirectory;
            draw_location_choice();
            break;
        case SetupTarget::Diskette:
            state_.settings.file_location = FileLocation::Diskette;
            draw_location_choice();
            break;
        case SetupTarget::Ok:
            return ok();
        case SetupTarget::Quit:
            return SetupOutcome::Quit;
    }
    return std::nullopt;
}

// A starting bib left with a click elsewhere skips the range checks, so OK
// checks the range once more: a race never starts on a range that fails them.
std::optional<SetupOutcome> SetupScreen::ok() {
    // The file save name is checked again too: settings kept from before a
    // restart, or first values, never reached the field's checks.
    if (const FileNameCheck check = check_file_save_name(state_.settings.file_save_name);
        check != FileNameCheck::Ok) {
        show_file_name_message(check);
        follow_click_that_ended(name_input(Field::FileSaveName));
        return std::nullopt;
    }
    if (check_bib_range(state_.settings) != RangeCheck::Ok) {
        show_range_message();
        follow_click_that_ended(ending_bib_input());
        return std::nullopt;
    }
    hand_over_for_new_race();
    return SetupOutcome::StartRace;
}

SetupScreen::FieldEnd SetupScreen::name_input(Field field) {
    for (;;) {
        const screen::KeyRecord status = field_input(field);
        if (field == Field::RaceName) {
            if (!name_is_blank(state_.settings.race_name)) {
                return FieldEnd{field, status};
            }
            continue;
        }
        const FileNameCheck check = check_file_save_name(state_.settings.file_save_name);
        if (check == FileNameCheck::Ok) {
            return FieldEnd{field, status};
        }
        show_file_name_message(check);
    }
}

void SetupScreen::show_file_name_message(FileNameCheck check) {
    const SettingsMessage message = file_name_message(check);
    if (!message.line1.empty()) {
        state_.program_status = popups::show_message(screen_, message.line1, message.line2);
    }
}

SetupScreen::FieldEnd SetupScreen::starting_bib_input() {
    const screen::KeyRecord status = field_input(Field::StartingBib);
    if (status == screen::KeyRecord{screen::kEditingKey, screen::kEditMouseClick}) {
        return FieldEnd{Field::StartingBib, status};
    }
    return ending_bib_input();
}

SetupScreen::FieldEnd SetupScreen::ending_bib_input() {
    for (;;) {
        const screen::KeyRecord status = field_input(Field::EndingBib);
        if (check_bib_range(state_.settings) == RangeCheck::Ok) {
            return FieldEnd{Field::EndingBib, status};
        }
        show_range_message();
    }
}

screen::KeyRecord SetupScreen::field_input(Field field) {
    const std::size_t index = item_of(field);
    screen::ScreenItem& item = items_[index];
    for (;;) {
        item.value = field_value(field);
        item.attribute = screen::kBlackOnLightRed;
        screen_.display_range(items_, index, 1);
        // A full field does not end the entry by itself: a name typed to the
        // last position, or a bib of four digits, is confirmed with Enter or
        // left with Tab or a click, like any other value.
        screen_.accept_range(items_, index, 1,
                             screen::EntryOptions{.ascii_only = field == Field::FileSaveName});
        store(field, item.value);
        const screen::KeyRecord status = screen_.entry_status();
        item.value = field_value(field);
        item.attribute = screen::kGreyOnBlack;
        screen_.display_range(items_, index, 1);
        if (is_field_done(status)) {
            return status;
        }
    }
}

// The screen services consume the click that ends a field input (editing key
// 27): the mouse poll never sees it again. So that the operator need not click
// twice, the set-up screen acts on that click at once, at the last mouse event
// position, as if the loop had polled it: leaving the race name by clicking
// "Diskette" chooses the diskette, clicking OK starts the race. It applies only
// to an input that was really left (the name rule and the range checks did not
// send the operator back), and never to a click inside the field just left.
void SetupScreen::follow_click_that_ended(const FieldEnd& end) {
    if (end.status != screen::KeyRecord{screen::kEditingKey, screen::kEditMouseClick}) {
        return;
    }
    const screen::MousePosition at = screen_.last_mouse_event_position();
    const ClickRecord click{ClickState::Left, at.row + 1, at.column + 1};
    const screen::ItemPosition field = screen::position_of(items_, item_of(end.field));
    const int length = items_[item_of(end.field)].length();
    if (click.line == field.line && click.column >= field.column &&
        click.column < field.column + length) {
        return;
    }
    pending_click_ = click;
}

std::string SetupScreen::field_value(Field field) const {
    const RaceSettings& settings = state_.settings;
    switch (field) {
        case Field::RaceName:
            return name_field_value(settings.race_name);
        case Field::FileSaveName:
            return name_field_value(settings.file_save_name);
        case Field::StartingBib:
            return normalise_bib(settings.starting_bib);
        case Field::EndingBib:
            return normalise_bib(settings.ending_bib);
    }
    return {};
}

void SetupScreen::store(Field field, const std::string& value) {
    RaceSettings& settings = state_.settings;
    switch (field) {
        case Field::RaceName:
            settings.race_name = stored_name(value);
            break;
        case Field::FileSaveName:
            settings.file_save_name = stored_file_name(value);
            break;
        case Field::StartingBib:
            settings.starting_bib = normalise_bib(value);
            break;
        case Field::EndingBib:
            settings.ending_bib = normalise_bib(value);
            break;
    }
}

std::size_t SetupScreen::item_of(Field field) const {
    switch (field) {
        case Field::RaceName:
            return table_.index_of(SetupTarget::RaceName);
        case Field::FileSaveName:
            return table_.index_of(SetupTarget::FileSaveName);
        case Field::StartingBib:
            return table_.index_of(SetupTarget::StartingBib);
        case Field::EndingBib:
            return table_.index_of(SetupTarget::EndingBib);
    }
    return table_.index_of(SetupTarget::RaceName);
}

void SetupScreen::show_range_message() {
    const RangeMessage message = range_message(check_bib_range(state_.settings));
    state_.program_status = popups::show_message(screen_, message.line1, message.line2);
}

// The finish records of the race before are dropped only now: after a
// restart they stay until the operator starts the next race.
void SetupScreen::hand_over_for_new_race() {
    state_.keeper->apply(RaceChange{NewRace{state_.settings}, 0, 0});
}

}  // namespace talvorn::timer
