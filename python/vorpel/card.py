"""A session on the card: opening, closing, errors, measurements,
calibration and the firmware update."""
import ctypes
import os

from . import _api, _checks, _loader, _trace
from . import constants as _c
from .errors import SessionError, error_class, status_name, status_text
from .channel import Channel
from ._progress import forward_progress
from ._strict import Strict


def _text(value):
    return value.encode() if isinstance(value, str) else value


def raise_for_status(status, function, card=None):
    """Raises the VorpelError family member for a non-zero status."""
    if status == 0:
        return
    last_error = None
    message = ""
    detail, attribute = "", None
    if card is not None and not card.closed:
        detail, attribute = card._refusal_detail(status)
        # The last error first: asking the library for a status's text
        # records that status as the last error, so it is asked only when
        # the recorded failure is not already this one.
        last_error = card.last_error
        if last_error is not None and last_error[0] == status:
            message = last_error[1]
        else:
            # A failure the library did not record: what it holds belongs
            # to an earlier call.
            last_error = None
            message = card.error_text(status)
    if not message:
        # No session to ask (a failed open): the name and the library's words.
        message = "%s: %s" % (status_name(status), status_text(status))
    raise error_class(status)(status, message, last_error, function, detail, attribute)


class Card(Strict):
    """An open session on the card. Use it as a context manager, or call
    close(). Channels are card.channel(0) and card.channel(1); a name the
    card does not have is refused."""

    __slots__ = ("_lib", "_handle", "resource", "_channel_list", "_channels")

    def __init__(self, handle, resource, library=None, channels=""):
        self._lib = library or _loader.library()
        self._handle = handle
        self.resource = resource
        self._channel_list = _text(channels)  # the session's channels, as opened
        self._channels = (Channel(self, 0), Channel(self, 1))

    # ------------------------------------------------------------ lifecycle
    @property
    def handle(self):
        """The session's ViSession handle (int); None once closed."""
        return self._handle

    @property
    def closed(self):
        """True once the session is closed."""
        return self._handle is None

    def close(self):
        """Closes the session. The output keeps running (abort first to stop
        it). Closing twice does nothing."""
        if self._handle is None:
            return
        handle, self._handle = self._handle, None
        raise_for_status(self._lib.Vorpel_close(handle), "Vorpel_close")

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()
        return False

    def __repr__(self):
        state = "closed" if self.closed else "handle %d" % self._handle
        return "<vorpel.Card %s, %s>" % (self.resource, state)

    def _require_open(self, function):
        """The session's handle; SessionError once the card is closed."""
        if self._handle is None:
            raise SessionError(
                _c.VORPEL_ERROR_DEVICE_NOT_FOUND, "the session is closed", None, function
            )
        return self._handle

    def call(self, function, *args):
        """Calls the C function `function` (a name from include/vorpel.h) with
        this session's handle first and raises for a non-zero status. The
        way to reach a function the Pythonic layer does not wrap. An int out
        of its C type's range raises WaveformError before the call."""
        handle = self._require_open(function)
        _checks.arguments(function, args)
        status = getattr(self._lib, function)(handle, *args)
        raise_for_status(status, function, self)

    # --------------------------------------------------------------- errors
    @property
    def last_error(self):
        """The session's last recorded failure as (code, text), or None. An
        error raised for a status the session had not recorded also leaves
        that status here: its text comes from the library, which records it."""
        handle = self._require_open("Vorpel_GetError")
        size = self._lib.Vorpel_GetError(handle, None, 0, None)
        if size <= 0:
            return None
        code = _api.ViStatus()
        text = ctypes.create_string_buffer(size)
        self._lib.Vorpel_GetError(handle, ctypes.byref(code), size, text)
        return code.value, text.value.decode(errors="replace")

    def _refusal_detail(self, status):
        """The library's why of a refusal of `status` as (text, attribute's
        property name or None); ("", None) when it has none for that status."""
        handle = self._require_open("Vorpel_GetErrorDetail")
        size = self._lib.Vorpel_GetErrorDetail(handle, None, None, 0, None)
        if size <= 0:
            return "", None
        code, attribute = _api.ViStatus(), _api.ViAttr()
        text = ctypes.create_string_buffer(size)
        self._lib.Vorpel_GetErrorDetail(handle, ctypes.byref(code), ctypes.byref(attribute), size, text)
        if code.value != status:
            return "", None
        from .channel import attribute_name  # the properties live with the channel
        return text.value.decode(errors="replace"), attribute_name(attribute.value)

    def clear_error(self):
        """Forgets the session's last error."""
        self.call("Vorpel_ClearError")

    def error_text(self, status):
        """The library's text for any status ("" when it cannot say)."""
        handle = self._require_open("Vorpel_error_message")
        status = _checks.integer(status, "status", _api.ViStatus, "Vorpel_error_message")
        text = ctypes.create_string_buffer(256)
        if self._lib.Vorpel_error_message(handle, status, text) != 0:
            return ""
        return text.value.decode(errors="replace")

    # ------------------------------------------------------------- channels
    def channel(self, index):
        """Channel 0 or 1 as an object."""
        if index not in (0, 1):
            raise ValueError("the card has channels 0 and 1, not %r" % (index,))
        return self._channels[index]

    @property
    def channels(self):
        """Both channels, (channel 0, channel 1)."""
        return self._channels

    def commit(self):
        """Downloads the settings and patterns of the session's channels
        (both unless it was opened for one), channel 0 first."""
        self.call("Vorpel_CommitWithChannels", self._channel_list)

    def initiate(self):
        """Starts the session's channels, committing each idle one first."""
        self.call("Vorpel_InitiateWithChannels", self._channel_list)

    def abort(self):
        """Stops the session's channels: relays off, then the stop strobe."""
        self.call("Vorpel_AbortWithChannels", self._channel_list)

    def snapshot(self):
        """Every setting of each channel the session has, as a plain dict
        {"resource": ..., "channels": {0: {property: value}, 1: {...}}} of
        ints, floats, bools and strings (for a lab notebook or json.dump)."""
        self._require_open("Vorpel_GetAttribute")
        channels = {}
        for channel in self._channels:
            try:
                channels[channel.index] = channel.settings()
            except SessionError as error:
                if error.code != _c.VORPEL_ERROR_DEVICE_NOT_FOUND:
                    raise
                # a channel the session was not opened for
        return {"resource": self.resource, "channels": channels}

    def reset(self):
        """Resets both channels and reloads the calibration (touches the card)."""
        self.call("Vorpel_ResetDevice")

    def disable(self):
        """Stops both channels with the stop strobe; the relays stay as they are."""
        self.call("Vorpel_Disable")

    def synchronization(self, bit31, bit30, mode=None):
        """The two flags of the shared synchronization word and, if given, its
        mode (VORPEL_VAL_SYNCHRONIZATION_MODE_0..3); written at commit."""
        function = "Vorpel_ConfigureSynchronization"
        self._require_open(function)
        bits = [_checks.boolean(bit, name, function) for bit, name in ((bit31, "bit31"), (bit30, "bit30"))]
        if mode is not None:
            mode = _checks.integer(mode, "mode", _api.ViInt32, function + "Mode")
        self.call(function, *bits)
        if mode is not None:
            self.call(function + "Mode", mode)

    # --------------------------------------------------------- measurements
    @property
    def firmware_version(self):
        """The card's firmware version, "vMM.mm.pp" (reads the card)."""
        text = ctypes.create_string_buffer(16)
        self.call("Vorpel_GetVersion", text)
        return text.value.decode()

    @property
    def temperatures(self):
        """The two on-card temperatures in °C, (sensor 0, sensor 1)."""
        values = (_api.ViReal64 * 2)()
        self.call("Vorpel_GetTemprature", values)
        return values[0], values[1]

    @property
    def board_values(self):
        """The five board converter values (value1 the sensor of temperature 0
        in °C, value2 .. value5 in volts as the header converts them)."""
        values = [_api.ViReal64() for _ in range(5)]
        self.call("Vorpel_ReadAdcValues", *[ctypes.byref(v) for v in values])
        return tuple(v.value for v in values)

    @property
    def volt_monitor(self):
        """The two voltage-monitor bits, (bit0, bit1), each 0 or 1."""
        bits = [_api.ViUInt32(), _api.ViUInt32()]
        self.call("Vorpel_GetVoltMonitorValue", ctypes.byref(bits[0]), ctypes.byref(bits[1]))
        return bits[0].value, bits[1].value

    def fault_bits(self):
        """Reads the fault latch: its three fault bits (0..7, 0 for none);
        the latch is cleared when any bit was set."""
        bits = _api.ViUInt8()
        self.call("Vorpel_ErrorDetection", ctypes.byref(bits))
        return bits.value

    def continue_after_error(self):
        """Clears the card's fault latch."""
        self.call("Vorpel_ContinueAfterError")

    # ------------------------------------------------------------- firmware
    def update(self, path, progress=None):
        """Reprograms the card's configuration flash from the image file at
        `path` (erases 10 MiB, about 4 minutes, then 256-byte pages of about
        0.6 s each). `progress(bytes_done, bytes_total)` is called on this
        thread after every page; the library's own progress lines are then
        taken off standard output. A failure part-way leaves the flash
        part-written."""
        encoded = os.fsencode(path)
        if progress is not None and not _trace.reaches_standard_output():
            raise ValueError("update progress comes from the library's progress lines, and this process's go "
                             "elsewhere (VORPEL_TRACE=%s): pass trace=True to the process's first open, or "
                             "update without progress" % os.environ.get(_trace.VARIABLE))
        if progress is None:
            self.call("Vorpel_OnlineUpdate_U45", encoded)
            return
        try:
            total = os.path.getsize(path)
        except OSError:
            total = 0
        forward_progress(lambda: self.call("Vorpel_OnlineUpdate_U45", encoded), progress, total)


def open(resource, channels="", reset=True, trace=False, card_class=Card):  # noqa: A001 - the package's verb
    """Opens a session on the card named `resource` (e.g. "PXI0::10::INSTR")
    for the channels in `channels` ("" both, "0", "1", "0,1"). With reset the
    card is brought up (1.2 s or more). Returns a Card; raises VorpelError
    (VisaError -5071 when no VISA library loads, SessionError -4005 when the
    instrument is not this card).

    trace=True shows the library's trace lines (what it writes to the card)
    on standard output. The destination is chosen once per process: the
    first open decides, unless VORPEL_TRACE was set before the import;
    trace=True on a later open of a quiet process warns and changes
    nothing."""
    reset = _checks.boolean(reset, "reset", "Vorpel_InitializeWithChannels")
    _trace.before_open(trace)
    library = _loader.library()
    handle = _api.ViSession(0)
    status = library.Vorpel_InitializeWithChannels(
        _text(resource), _text(channels), reset, 0, ctypes.byref(handle)
    )
    if status != 0 and handle.value == 0:
        raise_for_status(status, "Vorpel_InitializeWithChannels")
    card = card_class(handle.value, resource, library, channels)
    if status != 0:
        # A failed bring-up leaves the session open to be examined; the
        # caller gets no object, so it is closed here.
        try:
            raise_for_status(status, "Vorpel_InitializeWithChannels", card)
        finally:
            card.close()
    return card
