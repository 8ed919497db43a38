"""Ends a peer when the test that started it goes away, even when the test
crashed: the test holds our standard input open, so end-of-file on it means
the parent is gone."""
import os
import sys
import threading


def exit_with_parent(cleanup=None):
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        if cleanup is not None:
            cleanup()
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
