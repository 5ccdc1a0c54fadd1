// Root meeting file modes as a plain user does: while the object lives, the
// calling thread works without the capabilities that let root read and
// search any file whatever its mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH),
// so a file of another owner with mode 0600 cannot be read, as a file left
// by a run under sudo cannot be read by the user. The capabilities stay
// permitted and come back when the object goes. Only the calling thread
// changes: the program's start runs on it.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tw::test {

class AsPlainUser
{
public:
    AsPlainUser()
    {
        if (::geteuid() != 0 || !Get(m_was))
            return;
        __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
            lowered[i] = m_was[i];
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        m_active = Set(lowered);
    }
    ~AsPlainUser()
    {
        if (m_active)
            Set(m_was);
    }
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

    // False when the modes cannot be met so here (not root, or the
    // capabilities could not be lowered): the test has nothing to show.
    bool Active() const { return m_active; }

private:
    static bool Get(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct m_was[_LINUX_CAPABILITY_U32S_3] {};
    bool m_active = false;
};

} // namespace tw::test
