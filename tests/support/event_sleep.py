"""Under libfaketime (scripts/test-shifted) the interpreter's time.sleep fails
with EINVAL, and subprocess's waits with a timeout, selenium and the tests
sleep through it; a wait on an event sleeps the same without it. Importing
this module puts that wait in time.sleep's place."""

import threading
import time


def _sleep(seconds):
    threading.Event().wait(max(0.0, seconds))


time.sleep = _sleep
