"""click.py X Y: a press and release of the first mouse button at X,Y on the
display of $DISPLAY, through the XTEST extension, as a hand on the mouse
gives them (libX11 and libXtst, which x11-utils brings)."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("click.py: no display")
x, y = int(sys.argv[1]), int(sys.argv[2])
# The pointer first, then the button a moment later: the window sees the
# pointer enter before the press.
xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
xtst.XTestFakeButtonEvent(display, 1, 1, 100)
xtst.XTestFakeButtonEvent(display, 1, 0, 50)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
