"""Turning the library's update progress lines into calls of a Python
function.

The library prints a line per programmed page on standard output and has no
callback. While the update runs on a worker thread, file descriptor 1 is
redirected into a pipe; this thread reads the lines, calls the progress
function for each page line and passes every other line through to the
original standard output.
"""
import os
import re
import sys
import threading

# "while <chunk> tempLen <bytes so far> len <bytes> addr <hex>"
_PAGE_LINE = re.compile(rb"^while \d+ tempLen (\d+) len \d+ addr [0-9a-fA-F]+\s*$")


def bytes_done(line):
    """The bytes programmed so far that a page line reports, else None."""
    match = _PAGE_LINE.match(line)
    return int(match.group(1)) if match else None


def forward_progress(call, progress, total, fd=1):
    """Runs call() on a worker thread with `fd` redirected, calling
    progress(bytes_done, total) here for every page line. Returns when the
    call has ended; re-raises what it raised."""
    sys.stdout.flush()
    saved = os.dup(fd)
    read_end, write_end = os.pipe()
    os.dup2(write_end, fd)
    os.close(write_end)
    outcome = []

    def work():
        try:
            call()
        except BaseException as error:  # handed to the calling thread
            outcome.append(error)
        finally:
            # Restoring the descriptor closes the pipe's last writer, which
            # ends the reading loop below.
            os.dup2(saved, fd)

    worker = threading.Thread(target=work, name="vorpel-update", daemon=True)
    worker.start()
    try:
        with os.fdopen(read_end, "rb") as pipe:
            for line in pipe:
                done = bytes_done(line)
                if done is None:
                    os.write(saved, line)
                else:
                    progress(done, total)
    finally:
        worker.join()
        os.close(saved)
    if outcome:
        raise outcome[0]
