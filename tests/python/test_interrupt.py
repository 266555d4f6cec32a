"""Ctrl+C stops long work in the module as it stops any Python code: a KeyboardInterrupt from
inside the run, long before the run would have ended."""

import subprocess
import sys
import textwrap

# The child starts a motion of two million positions (about 450 MB of columns). A helper thread
# watches the process's memory grow as the columns fill and sends SIGINT once 40 MB are
# written; the child then reports its peak memory, which shows how far the run got.
CHILD = textwrap.dedent("""
    import os, signal, threading, time
    import torvek

    def resident():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    def peak():
        with open("/proc/self/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024

    linkage = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    base = resident()

    def interrupt_once_under_way():
        while resident() - base < 40e6:
            time.sleep(0.001)
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt_once_under_way, daemon=True).start()
    try:
        linkage.analyse(driver="crank", step=360 / 2_000_000)
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", peak() - base, flush=True)
""")


def test_ctrl_c_interrupts_a_long_motion():
    child = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True,
                           timeout=120)
    assert child.returncode == 0, child.stderr
    words = child.stdout.split()
    assert words[0] == "interrupted", child.stdout
    # The whole run would have filled 2,000,001 rows of 28 columns of 8 bytes.
    assert int(words[1]) < 448e6 / 2
