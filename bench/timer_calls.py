# gdb script of bench/vm_timer_calls.sh: counts the calls that allocate, free or lock on every
# thread that runs the timer tick, from its first tick on, with the callers that made them.
import gdb

CALLS = ["malloc", "realloc", "calloc", "free", "pthread_mutex_lock", "__lll_lock_wait"]
counted = {}
watched = set()


class Call(gdb.Breakpoint):
    def stop(self):
        frame, callers = gdb.newest_frame().older(), []
        while frame is not None:
            callers.append(frame.name() or "?")
            frame = frame.older()
        where = "tick" if any("TimerProc" in c for c in callers) else "thread"
        key = "%-6s %s <- %s" % (where, self.location, " <- ".join(callers[:6]))
        counted[key] = counted.get(key, 0) + 1
        return False


class Tick(gdb.Breakpoint):
    def stop(self):
        thread = gdb.selected_thread().num
        if thread not in watched:
            watched.add(thread)
            for name in CALLS:
                Call(name, internal=True).thread = thread
        return False


def report(_event):
    print("timer thread(s) watched: %d" % len(watched))
    # "thread": the timer's own loop and the end of the thread, outside the tick.
    for where in ("tick", "thread"):
        print("calls %-6s %d" % (where + ":", sum(v for k, v in counted.items() if k.startswith(where))))
    for key, count in sorted(counted.items(), key=lambda kv: -kv[1]):
        print("%6d  %s" % (count, key))


Tick("zelbrin::TimerProc", internal=True)
gdb.events.exited.connect(report)
