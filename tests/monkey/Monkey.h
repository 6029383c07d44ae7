// The monkey's play: one action after another, drawn from the dice, as
// people use the window (presses on every control and on the field, slider
// drags, resets during runs, maximize and restore, a new color scheme, focus
// moves), with the program's health checked after each action and, every
// few dozen actions, a Step that must show on the screen within 5 s.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "CheckSchedule.h"
#include "Desktop.h"
#include "Dice.h"
#include "Life.h"

namespace monkey {

// What the window shows of a run: the field and the Iterations box, where a
// run counts each generation.
struct Snapshot {
    e2e::FieldView field;
    Image iterations;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The color schemes drawn from: qt6ct's own, and Qt's palette (empty).
const std::vector<std::string>& Schemes();

class Monkey {
  public:
    Monkey(Desktop& desktop, Dice& dice, long residentLimitKiB);

    // Acts until the time is up. Throws Failure at the first fault seen.
    void Play(std::chrono::seconds duration);
    // Closes the window as a manager's close button does (WM_DELETE_WINDOW)
    // and expects the program to end with code 0 and nothing on its output.
    void Close();

    // What was done last, oldest first, one line each.
    const std::deque<std::string>& LastActions() const { return lastActions_; }
    int Actions() const { return actions_; }
    int StepChecks() const { return stepChecks_; }
    // The program's resident memory (VmRSS) in KiB: as first read, the
    // highest read, and the last read.
    long FirstResidentKiB() const { return firstResidentKiB_; }
    long PeakResidentKiB() const { return peakResidentKiB_; }
    long LastResidentKiB() const { return lastResidentKiB_; }

    // How many of the last actions LastActions keeps.
    static constexpr std::size_t Remembered = 40;

  private:
    struct Action {
        int weight;
        void (Monkey::*perform)();
    };
    static const std::vector<Action>& ActionTable();

    void PerformOneAction();
    void Note(const std::string& what);

    void PressControl();
    void ToggleCells();
    void DragSlider();
    void ResetDuringRun();
    void MaximizeOrRestore();
    void ChangeScheme();
    void PressKeys();
    void ClickElsewhere();
    void Pause();

    // Presses at a point of the control drawn from the dice.
    void PressInside(const Rect& control, const std::string& name);
    void Sleep(int milliseconds) const;

    // The checks: whether the program still runs and has written nothing,
    // and its memory is within the bound.
    void CheckHealth();
    void CheckResidentMemory();
    // Waits until the program has read every press sent so far, as told by
    // its answer to a ping; throws Failure when none comes within 5 s.
    void AwaitAnswer() const;
    // Stops any run, makes a field of a few cells (PressKnownField), then
    // presses Step and expects its next generation on the screen within 5 s.
    void CheckStepShows();
    // After a Step showed `shown` instead of `next`: repaints every cell
    // and tells what shows then.
    std::string DiagnoseStep(const Liveness& next, const Liveness& shown);
    // Makes a field that the screen shows whole, with Dead and presses on
    // a few cells of a stopped field, each expected on the screen within
    // 5 s; the field it made.
    Liveness PressKnownField();

    Desktop& desktop_;
    Dice& dice_;
    long residentLimitKiB_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::deque<std::string> lastActions_;
    int actions_ = 0;
    int stepChecks_ = 0;
    CheckSchedule schedule_;
    bool maximized_ = false;
    long firstResidentKiB_ = 0;
    long peakResidentKiB_ = 0;
    long lastResidentKiB_ = 0;
};

}  // namespace monkey
