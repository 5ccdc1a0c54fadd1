/*
 * Tells the edition from stored settings and builds the service login from them; the overloads
 * without settings read a fresh CRegistry and pass it on, and GetLoginNameAndPassword gets its
 * event prefix from MakeEventNameUserPrefix.
 */
#include "core/Editions.h"

#include "core/Registry.h"

namespace tw {

bool IsRace(const CRegistry& settings)
{
    return settings.m_evType == EVT_RACE && !settings.m_eventName.empty();
}

bool IsRace()
{
    const CRegistry settings;
    return IsRace(settings);
}

bool IsInstalledEventVersion()
{
    const CRegistry settings;
    return IsInstalledEventVersion(settings);
}

bool IsInstalledEventVersion(const CRegistry& settings)
{
    return settings.m_evType == EVT_RACE || settings.m_evType == EVT_TOURNAMENT;
}

wxString EventAccountPlace()
{
    return "the settings file " + CRegistry::UserFileName() + " (username and password in its [Gateway] group)";
}

bool MakeEventNameUserPrefix(wxString& prefix, const CRegistry& settings)
{
    if (settings.m_eventName.empty())
        return false;
    wxString name = settings.m_eventName;
    // Only plain blanks are removed: "Spring Cup" gives "springcup_".
    name.Replace(" ", wxEmptyString);
    prefix = name.Lower() + "_";
    return true;
}

bool GetLoginNameAndPassword(const CRegistry& settings, wxString& login, wxString& password)
{
    wxString prefix;
    // With no event name the prefix stays empty, so the login is the bare user name.
    if (settings.m_evType == EVT_RACE || settings.m_evType == EVT_TOURNAMENT)
        MakeEventNameUserPrefix(prefix, settings);
    login = prefix + settings.m_gatewayInfo.username;
    password = settings.m_gatewayInfo.password;
    // The login can be non-empty from the prefix alone, so only the password proves a user name
    // was stored.
    return !login.empty() && !password.empty();
}

} // namespace tw
