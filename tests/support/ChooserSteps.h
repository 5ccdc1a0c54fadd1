// A moment inside the opening of a file chooser: the n-th time the toolkit
// takes one of its steps (realize, show, map, size-allocate, map-event) on
// a widget of a chooser dialog. Main thread.
#pragma once

#include <functional>
#include <string>

namespace tw::test {

class AtChooserStep
{
public:
    // Calls `act` once, from inside the toolkit's step, at the `nth`
    // emission of `step` on a widget of a chooser dialog after Arm().
    AtChooserStep(const std::string& step, int nth, std::function<void()> act);
    ~AtChooserStep();
    AtChooserStep(const AtChooserStep&) = delete;
    AtChooserStep& operator=(const AtChooserStep&) = delete;

    // Whether the toolkit knows the step.
    bool Known() const { return m_hook != 0; }
    void Arm() { m_armed = true; }
    // Whether `act` was called.
    bool Done() const { return m_done; }

    // The toolkit's emission hook (values: its GValues).
    static int OnStep(unsigned count, const void* values, void* self);

private:
    unsigned m_signal = 0;
    unsigned long m_hook = 0;
    int m_left;
    bool m_armed = false;
    bool m_done = false;
    std::function<void()> m_act;
};

} // namespace tw::test
