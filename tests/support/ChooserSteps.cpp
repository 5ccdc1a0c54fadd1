/*
 * Runs a callback from inside the n-th emission of a named GtkWidget signal on a widget whose
 * top-level is a file chooser dialog, counting only after Arm(). The emission hook is global to
 * the signal; Hook forwards to OnStep with the object as user data. The destructor removes the
 * hook.
 */
#include "support/ChooserSteps.h"

#include <gtk/gtk.h>

namespace tw::test {

namespace {

gboolean Hook(GSignalInvocationHint*, guint count, const GValue* values, gpointer self)
{
    return AtChooserStep::OnStep(count, values, self);
}

} // namespace

AtChooserStep::AtChooserStep(const std::string& step, int nth, std::function<void()> act)
    : m_left(nth), m_act(std::move(act))
{
    // The classes hold the signals and the type checks below.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_FILE_CHOOSER_DIALOG));
    // An unknown name gives 0, so no hook is added and Known() is false.
    m_signal = g_signal_lookup(step.c_str(), GTK_TYPE_WIDGET);
    if (m_signal != 0)
        m_hook = g_signal_add_emission_hook(m_signal, 0, Hook, this, nullptr);
}

AtChooserStep::~AtChooserStep()
{
    if (m_hook != 0)
        g_signal_remove_emission_hook(m_signal, m_hook);
}

int AtChooserStep::OnStep(unsigned count, const void* values, void* self)
{
    AtChooserStep& at = *static_cast<AtChooserStep*>(self);
    const GValue* value = static_cast<const GValue*>(values);
    // Returning TRUE keeps the emission hook installed, since GLib removes a hook that returns
    // FALSE. values[0] is the emitting instance.
    if (!at.m_armed || at.m_done || count < 1 || !G_VALUE_HOLDS_OBJECT(&value[0]))
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&value[0]));
    if (!object || !GTK_IS_WIDGET(object) ||
        !GTK_IS_FILE_CHOOSER_DIALOG(gtk_widget_get_toplevel(GTK_WIDGET(object))))
        return TRUE;
    // With nth 1 it fires at the first match; any nth of 0 or below also fires at the first.
    if (--at.m_left > 0)
        return TRUE;
    at.m_done = true;
    at.m_act();
    return TRUE;
}

} // namespace tw::test
