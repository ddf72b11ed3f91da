#include "Sandbox/decoder/Confinement.h"

#include "Sandbox/SanitizedBuild.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/syscall.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sandbox {

namespace {

bool fail(std::string& failure, const std::string& what, int error)
{
    failure = what + ": " + std::strerror(error);
    return false;
}

// Root's powers given up: every capability, now and for anything it could
// start, and the rule that uid 0 has them all. The uid stays its program's,
// so that the program can still set the decoder's limits (prlimit) where it
// lacks CAP_SYS_RESOURCE itself, as root in a container does.
bool giveUpRoot(std::string& failure)
{
    if (::geteuid() != 0 && ::getuid() != 0)
        return true;
    // The bounding set and the securebits take CAP_SETPCAP, which a
    // container may not give root: without them, the capabilities dropped
    // below still hold, as nothing the decoder can do starts a program.
    for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP |
                                   SECBIT_NO_SETUID_FIXUP_LOCKED | SECBIT_KEEP_CAPS_LOCKED,
            0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return fail(failure, "cannot give up root's capabilities", errno);
    return true;
}

// An empty network and a private view of mounts, inside a user namespace
// that maps no one. Refused in many containers, and then gone without.
void leaveNamespaces()
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) == 0)
        return;
    ::unshare(CLONE_NEWNET);
}

class Filter {
public:
    Filter() : context_(seccomp_init(SCMP_ACT_KILL_PROCESS)) {}
    ~Filter()
    {
        if (context_)
            seccomp_release(context_);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool made() const { return context_ != nullptr; }
    template <typename... Conditions>
    void allow(int call, Conditions... conditions)
    {
        add(SCMP_ACT_ALLOW, call, conditions...);
    }
    template <typename... Conditions>
    void add(std::uint32_t action, int call, Conditions... conditions)
    {
        const int result = seccomp_rule_add(context_, action, call, sizeof...(conditions), conditions...);
        if (result != 0 && error_ == 0)
            error_ = -result;
    }
    bool load(std::string& failure)
    {
        if (error_ != 0)
            return fail(failure, "a rule of the system call filter was refused", error_);
        const int result = seccomp_load(context_);
        return result == 0 || fail(failure, "the system call filter was refused", -result);
    }

private:
    scmp_filter_ctx context_;
    int error_ = 0;
};

// A test of a call's argument, made as libseccomp's SCMP_A0 to SCMP_A5 make
// it, without their C compound literal: `first` is the value compared with
// (for SCMP_CMP_MASKED_EQ, the mask), `second` the masked value.
scmp_arg_cmp argument(unsigned int index, scmp_compare test, scmp_datum_t first, scmp_datum_t second = 0)
{
    return scmp_arg_cmp{index, test, first, second};
}

}

// What decoding needs, found by decoding every format under the filter.
bool loadSystemCallFilter(std::string& failure)
{
    Filter filter;
    if (!filter.made()) {
        failure = "the system call filter could not be made";
        return false;
    }
    // The descriptors it holds: the photo, the pixels' memory, the socket.
    for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(write), SCMP_SYS(writev),
                     SCMP_SYS(pwrite64), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(close), SCMP_SYS(fstat),
                     SCMP_SYS(lseek)})
        filter.allow(call);
    // fstat as glibc makes it: on a descriptor, with no path.
    filter.allow(SCMP_SYS(newfstatat), argument(3, SCMP_CMP_EQ, AT_EMPTY_PATH));
    filter.allow(SCMP_SYS(fcntl), argument(1, SCMP_CMP_EQ, F_GETFL));
    filter.allow(SCMP_SYS(fcntl), argument(1, SCMP_CMP_EQ, F_GETFD));
    // Memory, never executable: the code it runs was all loaded before.
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        filter.allow(call, argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)})
        filter.allow(call);
    // Threads, and waiting for them.
    for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield),
                     SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(rt_sigprocmask),
                     SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(getrandom)})
        filter.allow(call);
    // A thread, never a process: clone with CLONE_THREAD. clone3 hides its
    // flags behind a pointer, so it is said not to exist, and the C library
    // falls back to clone.
    filter.allow(SCMP_SYS(clone), argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    filter.add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    // Clocks.
    for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
                     SCMP_SYS(gettimeofday)})
        filter.allow(call);
    // Ending, and a signal to itself alone (abort).
    for (int call : {SCMP_SYS(exit), SCMP_SYS(exit_group)})
        filter.allow(call);
    filter.allow(SCMP_SYS(tgkill), argument(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
    // The codecs' threads name themselves (dav1d's workers do).
    filter.allow(SCMP_SYS(prctl), argument(0, SCMP_CMP_EQ, PR_SET_NAME));
    // AddressSanitizer's runtime tells readable memory by writing it to a
    // pipe of its own: a pipe reaches nothing outside.
    if (sanitizedBuild)
        filter.allow(SCMP_SYS(pipe2));
    return filter.load(failure);
}

bool leaveHost(std::string& failure)
{
    if (!giveUpRoot(failure))
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return fail(failure, "cannot give up new privileges", errno);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return fail(failure, "cannot stop core dumps", errno);
    leaveNamespaces();
    return true;
}

}
