#!/usr/bin/env python3
"""Korvex VNA bridge.

Korvex starts this script, in the interpreter's isolated mode, when no VISA library can be loaded
by the program itself. It reads one JSON request per line on standard input and answers each with
one JSON object line on standard output; diagnostics go to standard error only. The instrument is
reached through pyvisa (its pure-Python backend when no VISA library is installed) and driven with
the same SCPI command chains as the program's own VISA path.

Requests:
  {"cmd":"connect","gpib":17}                      -> {"ok":true,"idn":"..."}
  {"cmd":"save_snp_file","path":...,"num_ports":2,"ports":[1,2]} -> {"ok":true}
  {"cmd":"get_image","path":...}                   -> {"ok":true}
  {"cmd":"disconnect"}                             -> {"ok":true}
Failures answer {"ok":false,"error":"..."}. A connect answered with "unusable" true means that this
interpreter lacks what the bridge needs, so the program may try another one.

Every request ends within REQUEST_LIMIT_S (the program gives up after 30 s), and once a reply was
missed or cut short the session is cleared or reopened before the next command, so that late bytes
never reach a later command. A file is only written when its bytes are what its name claims: an
S-parameter file holds Touchstone text, an image is PNG or BMP, and a BMP bound for a ".png" name is
converted to PNG here (no imaging package is needed).

Run isolated ("python -I"), the bridge sees only the interpreter's own site packages: pyvisa must be
installed there, not in a user's site folder or on PYTHONPATH.

Options, for the program's tests only:
  --loopback-port PORT  reach a simulated analyser speaking raw SCPI on 127.0.0.1:PORT
  --time-scale F        run every wait and time-out at the fraction F (0 < F <= 1)
"""

import argparse
import json
import os
import queue
import stat
import struct
import sys
import tempfile
import threading
import time
import zlib

try:
    import pyvisa
    PYVISA_ERROR = None
except Exception as _error:  # the program tries its next interpreter when this one lacks pyvisa
    pyvisa = None
    PYVISA_ERROR = "%s: %s" % (type(_error).__name__, _error)

MAX_BLOCK_BYTES = 256 * 1024 * 1024
MAX_REQUEST_BYTES = 1 << 20
IO_TIMEOUT_MS = 10000
OPEN_TIMEOUT_MS = 5000
# Below the program's own 30 s limit, so that the answer arrives before it gives up.
REQUEST_LIMIT_S = 25.0
PNA_MARKS = ("N522", "N524", "N525", "N523", "N526", "N527", "E836", "PNA", "N5241", "N5242",
             "N5244", "N5245", "N5247", "N5264", "N5267")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Held while a local file is written, so that quitting never cuts a write in half.
WRITE_LOCK = threading.Lock()
# Set while a request is under way.
BUSY = threading.Event()


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


class BridgeError(Exception):
    pass


class OutOfTime(BridgeError):
    pass


class Abandoned(Exception):
    """The program closed our input: nothing more may be written for it."""


class Clock:
    """Every wait and time-out of one request, bounded by the request's limit."""

    def __init__(self, scale, closed):
        self.scale = scale
        self.closed = closed
        self.deadline = None
        self.limit = REQUEST_LIMIT_S * scale

    def start(self):
        self.deadline = time.monotonic() + self.limit

    def remaining(self):
        if self.deadline is None:
            return self.limit
        return self.deadline - time.monotonic()

    def check(self):
        if self.closed.is_set():
            raise Abandoned()
        if self.remaining() <= 0:
            raise OutOfTime("no result from the VNA within %g s" % self.limit)

    def wait(self, seconds):
        self.check()
        if self.closed.wait(max(0.0, min(seconds * self.scale, self.remaining()))):
            raise Abandoned()
        self.check()

    def io_timeout_ms(self, nominal_ms=IO_TIMEOUT_MS):
        self.check()
        return max(1, int(min(nominal_ms * self.scale, self.remaining() * 1000.0)))


# ---------------------------------------------------------------------------------------------
# What a written file must hold.

def _is_number(token):
    try:
        float(token)
        return True
    except ValueError:
        return False


def is_touchstone(data, num_ports):
    """An option line, or numeric rows of 1 + 2n^2 values, and nothing but numbers besides."""
    try:
        text = data.decode("latin-1")
    except Exception:
        return False
    has_option = False
    values = 0
    for raw in text.splitlines():
        line = raw.split("!", 1)[0].strip()
        if not line:
            continue
        if line.startswith("#"):
            has_option = True
            continue
        if line.startswith("["):  # version 2 keywords
            continue
        tokens = line.split()
        if not all(_is_number(t) for t in tokens):
            return False
        values += len(tokens)
    if values == 0:
        return False
    return has_option or values % (1 + 2 * num_ports * num_ports) == 0


def bmp_layout(data):
    """(width, height, bits, top_down, pixel offset, palette) of an uncompressed BMP, else None."""
    if len(data) < 26 or data[:2] != b"BM":
        return None
    offset, header_size = struct.unpack_from("<II", data, 10)
    if header_size == 12:
        width, height, _planes, bits = struct.unpack_from("<HHHH", data, 18)
        compression, colours, entry = 0, 0, 3
    elif header_size >= 40 and len(data) >= 14 + 40:
        width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
        colours = struct.unpack_from("<I", data, 46)[0]
        entry = 4
    else:
        return None
    top_down = height < 0
    height = abs(height)
    masks = None
    if compression == 3 and bits in (16, 32):  # bit fields
        if header_size >= 52:
            masks = struct.unpack_from("<III", data, 54)
        elif len(data) >= 14 + header_size + 12:
            masks = struct.unpack_from("<III", data, 14 + header_size)
        else:
            return None
    elif compression != 0:
        return None
    if bits not in (1, 4, 8, 16, 24, 32) or width <= 0 or height <= 0 or width * height > 100000000:
        return None
    palette = []
    if bits <= 8:
        count = colours or (1 << bits)
        start = 14 + header_size
        for i in range(min(count, 1 << bits)):
            at = start + i * entry
            if at + 3 > len(data):
                return None
            palette.append((data[at + 2], data[at + 1], data[at]))
        palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    stride = ((width * bits + 31) // 32) * 4
    if offset + stride * height > len(data):
        return None
    return width, height, bits, top_down, offset, palette, stride, masks


def is_image(data):
    return data[:8] == PNG_SIGNATURE or bmp_layout(data) is not None


def _mask_channel(mask):
    shift = 0
    if mask == 0:
        return 0, 0
    while not (mask >> shift) & 1:
        shift += 1
    return shift, (mask >> shift)


def _row_rgb(row, width, bits, palette, masks):
    out = bytearray(width * 3)
    if bits == 24:
        out[0::3] = row[2:width * 3:3]
        out[1::3] = row[1:width * 3:3]
        out[2::3] = row[0:width * 3:3]
    elif bits == 32 and masks is None:
        out[0::3] = row[2:width * 4:4]
        out[1::3] = row[1:width * 4:4]
        out[2::3] = row[0:width * 4:4]
    elif bits in (16, 32):
        masks = masks or (0x7C00, 0x03E0, 0x001F)
        channels = [_mask_channel(m) for m in masks]
        size = bits // 8
        for x in range(width):
            value = int.from_bytes(row[x * size:x * size + size], "little")
            for c, (shift, top) in enumerate(channels):
                out[x * 3 + c] = ((value >> shift) & top) * 255 // top if top else 0
    else:
        per_byte = 8 // bits
        indexes = bytearray(width)
        for part in range(per_byte):
            shift = 8 - bits * (part + 1)
            table = bytes(((b >> shift) & ((1 << bits) - 1)) for b in range(256))
            picked = row.translate(table)
            indexes[part::per_byte] = picked[:len(indexes[part::per_byte])]
        for c in range(3):
            table = bytes(palette[i][c] for i in range(len(palette))) + bytes(256 - len(palette))
            out[c::3] = bytes(indexes).translate(table)
    return out


def bmp_to_png(data):
    """The BMP as an 8-bit RGB PNG; raises BridgeError for a BMP this cannot read."""
    layout = bmp_layout(data)
    if layout is None:
        raise BridgeError("unsupported BMP image")
    width, height, bits, top_down, offset, palette, stride, masks = layout
    raw = bytearray()
    for y in range(height):
        source_row = y if top_down else height - 1 - y
        start = offset + source_row * stride
        raw.append(0)
        raw += _row_rgb(bytes(data[start:start + stride]), width, bits, palette, masks)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")


def image_for_path(path, data):
    """The bytes to write under `path`: a BMP bound for a ".png" name becomes a PNG."""
    if path.lower().endswith(".png") and data[:8] != PNG_SIGNATURE:
        return bmp_to_png(data)
    return data


# ---------------------------------------------------------------------------------------------
# Local files.

# The bridge's temporary files: ".korvex-bridge-" and eight random characters, then ".part". The
# program removes such leftovers beside a target when it had to end the bridge mid-write.
TEMPORARY_PREFIX = ".korvex-bridge-"
TEMPORARY_SUFFIX = ".part"


def _current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def write_local_file(path, data, create_folder):
    """Writes beside the target, flushes to disk and renames over it, so a failed save leaves no
    partial file; an existing target keeps its permissions."""
    folder = os.path.dirname(os.path.abspath(path))
    if create_folder:
        os.makedirs(folder, exist_ok=True)
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
    except FileNotFoundError:
        mode = 0o666 & ~_current_umask()
    with WRITE_LOCK:
        _write_through_temporary(path, folder, mode, data)


def _write_through_temporary(path, folder, mode, data):
    # A short name of its own: the target's name may already be as long as the file system allows.
    handle, temporary = tempfile.mkstemp(prefix=TEMPORARY_PREFIX, suffix=TEMPORARY_SUFFIX, dir=folder)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    try:
        directory = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(directory)
        finally:
            os.close(directory)
    except OSError:  # not every file system can sync a folder; the file itself is on disk
        pass


def try_write(path, data, create_folder):
    try:
        write_local_file(path, data, create_folder)
        return None
    except (OSError, BridgeError) as error:
        return str(error)


# ---------------------------------------------------------------------------------------------
# The instrument session.

# Why a read or write brought nothing, as the mark a chain's option tag ends in: no reply within
# the I/O time-out, the connection closed, or another failure of the bus ("IO_ERR:<text>"). A reply
# that came but was empty is no fault: each chain names that with its own mark.
TIMEOUT = "TIMEOUT"
CLOSED = "CLOSED"
FAULT_TEXTS = {TIMEOUT: "no reply within the I/O time-out", CLOSED: "connection closed by the VNA"}


def fault_of(error):
    if isinstance(error, ConnectionError):
        return CLOSED
    if (pyvisa is not None and isinstance(error, pyvisa.errors.VisaIOError)
            and error.error_code == pyvisa.constants.StatusCode.error_timeout):
        return TIMEOUT
    return "IO_ERR:%s" % error


def fault_text(fault):
    """The words of a fault mark, for the chains that report their last failure in words."""
    return FAULT_TEXTS.get(fault) or fault.split(":", 1)[-1]


def fault_mark(fault):
    return "(%s)" % fault


class ConnectionClosed(ConnectionError):
    def __init__(self):
        super().__init__(FAULT_TEXTS[CLOSED])


class _ClosingSocket:
    """A socket session's socket whose receive fails once the peer has closed. pyvisa-py's socket
    session takes an empty receive for "nothing yet" and asks again until its time-out; a closed
    socket is always ready, so that wait would spin at full speed for the whole time-out."""

    def __init__(self, sock):
        self._sock = sock

    def recv(self, size, *flags):
        data = self._sock.recv(size, *flags)
        if not data and size > 0:
            raise ConnectionClosed()
        return data

    def __getattr__(self, name):
        return getattr(self._sock, name)


def _fail_reads_once_closed(resource):
    try:
        session = resource.visalib.sessions[resource.session]
        session.interface = _ClosingSocket(session.interface)
    except (AttributeError, KeyError, TypeError) as error:
        log("a closed connection will be seen only at the I/O time-out: %s" % error)


class Instrument:
    """The SCPI primitives of the command chains over one pyvisa resource. A reply that was
    missed or cut short leaves the session out of step: the next command clears or reopens it
    first, so that no late byte is taken for its reply."""

    def __init__(self, manager, name, clock, loopback):
        self.manager = manager
        self.name = name
        self.clock = clock
        self.loopback = loopback
        self.inst = None
        self.out_of_step = False
        self.last_command = ""
        self.connection_error = None  # why the connection itself failed, as opposed to a refusal
        self.open()

    def open(self):
        resource = self.manager.open_resource(self.name, open_timeout=int(OPEN_TIMEOUT_MS * self.clock.scale) or 1)
        resource.timeout = self.clock.io_timeout_ms()
        resource.write_termination = ""
        if self.loopback:
            resource.read_termination = "\n"
            _fail_reads_once_closed(resource)
        self.inst = resource
        self.out_of_step = False

    def close(self):
        if self.inst is not None:
            try:
                self.inst.close()
            except Exception as error:  # closing must never stop the bridge
                log("close failed: %s" % error)
        self.inst = None

    def _reopen(self):
        self.close()
        try:
            self.open()
        except (OutOfTime, Abandoned):
            raise
        except Exception as error:
            raise BridgeError("connection to the VNA lost (%s); reconnect" % error)

    def _ready(self):
        """Brings an out-of-step session back to a clean start, in bounded time, before the next
        command."""
        self.clock.check()
        if self.inst is None or (self.out_of_step and self.loopback):
            # A socket session is reopened: the old connection takes any late bytes with it.
            self._reopen()
            return
        if not self.out_of_step:
            return
        done = threading.Event()
        failure = []
        resource = self.inst

        def clear():
            try:
                resource.clear()
            except Exception as error:
                failure.append(error)
            done.set()

        threading.Thread(target=clear, daemon=True).start()
        if not done.wait(self.clock.io_timeout_ms() / 1000.0):
            # Left to the stuck clear; the next command opens the session anew.
            self.inst = None
            raise BridgeError("the VNA session could not be cleared; try again or reconnect")
        if failure:
            log("clear failed: %s" % failure[0])
        self.out_of_step = False

    def send(self, command):
        """None when the command went out, else the fault."""
        self._ready()
        self.last_command = command
        timeout = self.clock.io_timeout_ms()
        try:
            self.inst.timeout = timeout
            self.inst.write_raw(command.encode("latin-1", "replace") + b"\n")
            return None
        except Exception as error:
            self.out_of_step = True
            if isinstance(error, OSError):
                self.connection_error = error
            log("write %r failed: %s" % (command, error))
            return fault_of(error)

    def write(self, command):
        return self.send(command) is None

    def _read(self, reader, nominal_ms=IO_TIMEOUT_MS):
        """One read through pyvisa: (bytes, None), or (None, fault) when nothing (or not all)
        came, and the session is then out of step."""
        if self.inst is None:
            return None, CLOSED
        timeout = self.clock.io_timeout_ms(nominal_ms)
        try:
            self.inst.timeout = timeout
            return reader(), None
        except Exception as error:
            self.out_of_step = True
            self.clock.check()
            log("read after %r failed: %s" % (self.last_command, error))
            return None, fault_of(error)

    def _read_bytes(self, count, nominal_ms=IO_TIMEOUT_MS):
        return self._read(lambda: self.inst.read_bytes(count), nominal_ms)

    def _rest_of_message(self):
        rest, _fault = self._read(self.inst.read_raw)
        return b"" if rest is None else rest

    def _query(self, command):
        """(reply text, None), or (None, fault)."""
        fault = self.send(command)
        if fault:
            return None, fault
        reply, fault = self._read(self.inst.read_raw)
        return (None, fault) if reply is None else (reply.decode("latin-1"), None)

    def query(self, command):
        return self._query(command)[0]

    def system_error(self):
        reply, fault = self._query("SYST:ERR?")
        if reply is None:
            return "SYST:ERR? timeout" if fault == TIMEOUT else "SYST:ERR? failed: " + fault_text(fault)
        text = reply.strip()
        if text.startswith("+0,") or text.startswith("0,") or text in ("+0", "0"):
            return None
        return text

    def clear_errors(self):
        self.write("*CLS")

    def _skip_terminator(self):
        # The line feed after a block. Where none comes (a bus may end the block by its end
        # signal alone) the session is cleared before the next command, in case it comes late.
        self._read_bytes(1, 200)

    def read_block(self):
        """One reply as an IEEE 488.2 block: (data, fault). Data are None when nothing came, and
        the fault then says why; an empty reply is b"" without a fault."""
        first, fault = self._read_bytes(1)
        if first is None:
            return None, fault
        if first == b"\n":
            return b"", None
        if first != b"#":
            return (first + self._rest_of_message()).rstrip(b"\r\n"), None
        size_byte, fault = self._read_bytes(1)
        if size_byte is None:
            return None, self._cut_short(fault, "block header cut short")
        digits_count = size_byte[0] - 48
        if digits_count < 1 or digits_count > 9:
            return (first + size_byte + self._rest_of_message()).rstrip(b"\r\n"), None
        digits, fault = self._read_bytes(digits_count)
        if digits is None:
            return None, self._cut_short(fault, "block header cut short")
        if not digits.isdigit():
            return self._rest_of_message().rstrip(b"\r\n"), None
        length = int(digits)
        if length > MAX_BLOCK_BYTES:
            self.out_of_step = True
            return None, "BLOCK_ERR:block of more than %d bytes refused" % MAX_BLOCK_BYTES
        data, fault = self._read_bytes(length) if length else (b"", None)
        if data is None or len(data) < length:
            self.out_of_step = True
            return None, self._cut_short(fault, "block shorter than its header declares")
        self._skip_terminator()
        return data, None

    @staticmethod
    def _cut_short(fault, what):
        if fault == CLOSED:
            return "BLOCK_ERR:%s mid-block" % FAULT_TEXTS[CLOSED]
        return "BLOCK_ERR:" + what

    def query_block(self, command):
        """The command, then its reply as read_block reads it."""
        fault = self.send(command)
        return (None, fault) if fault else self.read_block()

    def wait(self, seconds):
        self.clock.wait(seconds)


def why_not_taken(data, fault, empty_mark, least, accepts, kind):
    """The mark of an option whose reply is not taken, or None when it is: the read's fault, the
    option's own mark for an empty reply, a reply of `least` bytes or fewer, or one that `accepts`
    refuses as not of its `kind`."""
    if fault:
        return fault_mark(fault)
    if not data:
        return empty_mark
    if len(data) <= least:
        return "(EMPTY:%d bytes)" % len(data)
    if not accepts(data):
        return "(%s:%s)" % (kind, text_of(data, 30))
    return None


def text_of(data, limit=60):
    """A short printable form of unexpected reply bytes, for error texts."""
    text = data[:limit].decode("latin-1").strip()
    return "".join(c if " " <= c <= "~" else "?" for c in text)


def out_of_time(io_, prefix, tags, option_count):
    """The reply of a chain whose request ran out of time: the options tried, each with why it
    failed, the one under way marked, and how many were never reached. The analyser may have
    answered every command; only the chain's own waits may have used the time up, so the command
    that happened to run last says nothing of why."""
    io_.out_of_step = True  # a reply may still be on its way
    if tags:
        tags[-1] += "(OUT_OF_TIME)"
    note = "the request's %g s ran out" % io_.clock.limit
    untried = option_count - len(tags)
    if untried > 0:
        note += "; %d more option%s not tried" % (untried, "" if untried == 1 else "s")
    return {"ok": False, "error": "%s%s" % (prefix, " | ".join(tags + [note]))}


def run_chain(io_, chain, out_of_time_prefix, option_count):
    """Runs `chain(tags)`, which appends a tag for each option as it starts and marks why it
    failed; every chain answers a request that runs out of time through the same builder."""
    tags = []
    try:
        return chain(tags)
    except OutOfTime:
        return out_of_time(io_, out_of_time_prefix, tags, option_count)


# ---------------------------------------------------------------------------------------------
# The command chains.

def store_refusal(io_, command, await_completion):
    """Why the analyser refused a store command, or None. A store into a folder the analyser
    lacks is often refused through its error queue only, so the queue is emptied first."""
    io_.clear_errors()
    fault = io_.send(command)
    if fault:
        return fault_text(fault)
    if await_completion:
        io_.query("*OPC?")
    return io_.system_error()


ENA_SNP_FOLDERS = ("D:", "C:\\TEMP", "E:", "C:")
ENA_IMAGE_FILES = ("D:\\korvex_cap.png", "C:\\TEMP\\korvex_cap.png", "E:\\korvex_cap.png",
                   "D:\\korvex_cap.bmp", "C:\\TEMP\\korvex_cap.bmp", "E:\\korvex_cap.bmp", "C:\\korvex_cap.bmp")
PNA_SNP_OPTIONS = 6
PNA_IMAGE_OPTIONS = 10


def save_snp_ena(io_, num_ports, ports, path):
    return run_chain(io_, lambda tags: _save_snp_ena(io_, num_ports, ports, path, tags), "SNP save failed: ",
                     len(ENA_SNP_FOLDERS))


def _save_snp_ena(io_, num_ports, ports, path, tags):
    kind = "S%dP" % num_ports
    port_list = ",".join(str(p) for p in ports)
    ext = ".s%dp" % num_ports
    store_error = ""
    transfer_error = None
    for folder in ENA_SNP_FOLDERS:
        target = folder + "\\korvex_snp" + ext
        tags.append(target)
        io_.write(":MMEM:STOR:SNP:FORM RI")
        io_.write(":MMEM:STOR:SNP:TYPE:%s %s" % (kind, port_list))
        io_.query(":MMEM:STOR:SNP:TYPE:%s?" % kind)
        error = store_refusal(io_, ':MMEM:STOR:SNP "%s"' % target, True)
        if error is not None:
            store_error = "%s: %s" % (target, error)
            tags[-1] += "(STOR_ERR:%s)" % error
            continue
        io_.wait(1.0)
        data, fault = io_.query_block(':MMEM:TRAN? "%s"' % target)
        if fault:
            transfer_error, mark = "%s: %s" % (target, fault_text(fault)), fault_mark(fault)
        elif not data:
            transfer_error, mark = "no data from " + target, "(TRAN_EMPTY)"
        elif not is_touchstone(data, num_ports):
            transfer_error = "not Touchstone data from %s: %s" % (target, text_of(data))
            mark = "(NOT_TOUCHSTONE:%s)" % text_of(data, 30)
        else:
            mark = None
        if mark:
            tags[-1] += mark  # before the delete, where the time may run out
        io_.write(':MMEM:DEL "%s"' % target)
        if mark is None:
            error = try_write(path, data, False)
            if error:
                return {"ok": False, "error": "File write error: " + error}
            return {"ok": True}
    if transfer_error is None:
        return {"ok": False, "error": "SNP store failed" + (" (%s)" % store_error if store_error else "")}
    return {"ok": False, "error": "SNP data transfer failed: " + transfer_error}


def save_snp_pna(io_, num_ports, ports, path):
    return run_chain(io_, lambda tags: _save_snp_pna(io_, num_ports, ports, path, tags),
                     "PNA SNP: options failed \u2192 ", PNA_SNP_OPTIONS)


def _save_snp_pna(io_, num_ports, ports, path, tags):
    data = _snp_pna_data(io_, num_ports, ports, tags)
    if data is None:
        return {"ok": False, "error": "PNA SNP: all 6 options failed \u2192 " + " | ".join(tags)}
    # The data are what the file claims; a local failure is the user's to see, not a reason to
    # drive the analyser through more options.
    error = try_write(path, data, False)
    if error:
        return {"ok": False, "error": "File write error: " + error}
    return {"ok": True}


def _snp_pna_data(io_, num_ports, ports, tags):
    """The Touchstone bytes of the first option that delivers them, or None; `tags` tells how far
    each option got."""
    port_list = ",".join(str(p) for p in ports)
    ext = ".s%dp" % num_ports

    def deliver(data, fault, empty_mark):
        """True when the data are Touchstone; else the tag says why they were not taken."""
        why = why_not_taken(data, fault, empty_mark, 10, lambda d: is_touchstone(d, num_ports),
                            "NOT_TOUCHSTONE")
        if why:
            tags[-1] += why
        return why is None

    tags.append('CALC:DATA:SNP:PORT?("%s")' % port_list)
    data, fault = io_.query_block(':CALC:DATA:SNP:PORT? "%s"' % port_list)
    if data is not None and len(data) > 10 and data[0:1] == b"#" and 1 <= data[1] - 48 and len(data) > data[1] - 48 + 2:
        data = data[data[1] - 48 + 2:]  # a block inside the block: its header is skipped
    if deliver(data, fault, "(EMPTY)"):
        data = data.decode("latin-1").encode("utf-8")
    else:
        data = None
    if data is None:
        for tag, target, transfer, empty_mark in (
                ("MMEM:STOR:SNP+TRAN?(D:)", "D:\\korvex_snp" + ext, ":MMEM:TRAN?", "(TRAN_EMPTY)"),
                ("MMEM:STOR:SNP+TRAN?(E:)", "E:\\korvex_snp" + ext, ":MMEM:TRAN?", "(TRAN_EMPTY)"),
                ("MMEM:STOR:SNP+TRAN?(C:\\TEMP)", "C:\\TEMP\\korvex_snp" + ext, ":MMEM:TRAN?", "(TRAN_EMPTY)"),
                ("MMEM:STOR:SNP+DATA?(D:)", "D:\\korvex_snp2" + ext, ":MMEM:DATA?", "(DATA_EMPTY)")):
            tags.append(tag)
            fault = io_.send(':MMEM:STOR:SNP "%s"' % target)
            if fault:
                tags[-1] += "(STOR_ERR:%s)" % fault_text(fault)
                continue
            io_.query("*OPC?")
            io_.wait(3.0)
            data, fault = io_.query_block('%s "%s"' % (transfer, target))
            # Marked before the delete, where the time may run out.
            delivered = deliver(data, fault, empty_mark)
            io_.write(':MMEM:DEL "%s"' % target)
            if delivered:
                break
            data = None
    if data is None:
        tags.append("CALC:DATA:SNP:PORT?(unquoted)")
        data, fault = io_.query_block(":CALC:DATA:SNP:PORT? " + port_list)
        if not deliver(data, fault, "(EMPTY)"):
            data = None
    return data


def write_image(path, data, prefix):
    try:
        data = image_for_path(path, data)
    except BridgeError as error:
        return {"ok": False, "error": "%s%s" % (prefix, error)}
    error = try_write(path, data, True)
    if error:
        return {"ok": False, "error": prefix + error}
    return {"ok": True}


def get_image_ena(io_, path):
    return run_chain(io_, lambda tags: _get_image_ena(io_, path, tags), "Image transfer failed: ",
                     len(ENA_IMAGE_FILES))


def _get_image_ena(io_, path, tags):
    last_error = ""
    image = None
    for target in ENA_IMAGE_FILES:
        tags.append(target)
        error = store_refusal(io_, ":MMEM:STOR:IMAG '%s'" % target, False)
        if error is not None:
            last_error = "STOR:IMAG failed for %s: %s" % (target, error)
            tags[-1] += "(STOR_ERR:%s)" % error
            continue
        io_.wait(2.0)
        data, fault = io_.query_block(":MMEM:TRAN? '%s'" % target)
        if fault:
            if fault.startswith("BLOCK_ERR:"):
                last_error = "Bad block from %s: %s" % (target, fault_text(fault))
            else:
                last_error = "Read failed (%s)" % fault_text(fault)
            tags[-1] += fault_mark(fault)
        elif not data:
            last_error = "Read failed (no data)"
            tags[-1] += "(TRAN_EMPTY)"
        elif len(data) <= 100:
            last_error = "Empty image from " + target
            tags[-1] += "(EMPTY:%d bytes)" % len(data)
        elif not is_image(data):
            last_error = "Not an image from %s: %s" % (target, text_of(data))
            tags[-1] += "(NOT_IMAGE:%s)" % text_of(data, 30)
        else:
            image = data
            break
    if image is None:
        return {"ok": False, "error": "Image transfer failed: " + last_error}
    return write_image(path, image, "File write error: ")


def get_image_pna(io_, path):
    return run_chain(io_, lambda tags: _get_image_pna(io_, path, tags), "PNA image failed: ",
                     PNA_IMAGE_OPTIONS)


def _get_image_pna(io_, path, tags):
    data = _image_pna_data(io_, tags)
    if data is None:
        return {"ok": False, "error": "PNA image failed: " + " | ".join(tags)}
    return write_image(path, data, "write: ")


def _image_pna_data(io_, tags):
    """The image bytes of the first option that delivers them, or None; `tags` tells how far each
    option got."""
    state = {"data": None}

    def store_ok(command):
        fault = io_.send(command)
        error = fault_text(fault) if fault else io_.system_error()
        if error is None:
            return True
        tags[-1] += "(STOR_ERR:%s)" % error
        return False

    def read_into(command, empty_mark):
        data, fault = io_.query_block(command)
        # A block of fewer than 10 bytes is no image.
        why = why_not_taken(data, fault, empty_mark, 9, is_image, "NOT_IMAGE")
        if why:
            tags[-1] += why
        state["data"] = None if why else data

    io_.write(":DISP:UPD")
    io_.wait(0.5)
    for number, fmt in (("1", "BMP"), ("2", "PNG")):
        tags.append("opt%s:HCOP:SDUM:DATA?(%s)" % (number, fmt))
        io_.write(":HCOP:SDUM:DATA:FORM " + fmt)
        io_.wait(0.3)
        read_into(":HCOP:SDUM:DATA?", "(EMPTY)")
        if state["data"] is not None:
            break
    for tag, target in (("opt3:STOR_IMAG_D_BMP", "D:\\korvex_pna.bmp"), ("opt4:STOR_IMAG_D_PNG", "D:\\korvex_pna.png"),
                        ("opt5:STOR_IMAG_E_BMP", "E:\\korvex_pna.bmp"), ("opt6:STOR_IMAG_C_BMP", "C:\\korvex_pna.bmp")):
        if state["data"] is not None:
            break
        tags.append(tag + "+TRAN?")
        if not store_ok(':MMEM:STOR:IMAG "%s"' % target):
            continue
        io_.wait(4.0)
        read_into(':MMEM:TRAN? "%s"' % target, "(TRAN_EMPTY)")
    if state["data"] is None:
        tags.append("opt7:STOR_IMAG+DATA?")
        if store_ok(':MMEM:STOR:IMAG "D:\\korvex_pna2.bmp"'):
            io_.wait(4.0)
            read_into(':MMEM:DATA? "D:\\korvex_pna2.bmp"', "(DATA_EMPTY)")
    for number, drive in (("8", "D"), ("9", "E")):
        if state["data"] is not None:
            break
        tags.append("opt%s:HCOP_FILE+IMME+TRAN_%s" % (number, drive))
        target = "%s:\\korvex_hcop.bmp" % drive
        io_.write(':HCOP:FILE "%s"' % target)
        if store_ok(":HCOP:IMME"):
            io_.wait(4.0)
            read_into(':MMEM:TRAN? "%s"' % target, "(TRAN_EMPTY)")
    if state["data"] is None:
        tags.append("opt10:HCOP_SDUM_BMP_5s")
        io_.write(":HCOP:SDUM:DATA:FORM BMP")
        io_.wait(0.5)
        io_.write(":HCOP:SDUM:DATA?")
        io_.wait(5.0)
        read_into(":HCOP:SDUM:DATA?", "(EMPTY)")
    return state["data"]


def is_pna(idn):
    upper = idn.upper()
    return any(mark in upper for mark in PNA_MARKS)


# ---------------------------------------------------------------------------------------------
# Requests.

class Bridge:
    def __init__(self, clock, loopback_port):
        self.clock = clock
        self.loopback_port = loopback_port
        self.manager = None
        self.instrument = None
        self.idn = ""

    def close(self):
        if self.instrument is not None:
            self.instrument.close()
        if self.manager is not None:
            try:
                self.manager.close()
            except Exception as error:  # closing must never stop the bridge
                log("close failed: %s" % error)
        self.manager = None
        self.instrument = None

    def connect(self, request):
        gpib = request.get("gpib", 17)
        if not isinstance(gpib, int) or isinstance(gpib, bool):
            raise BridgeError("gpib must be an integer")
        if pyvisa is None:
            return {"ok": False, "unusable": True,
                    "error": "pyvisa is not installed for %s (%s)" % (sys.executable, PYVISA_ERROR)}
        self.close()
        if self.loopback_port is not None:
            name = "TCPIP0::127.0.0.1::%d::SOCKET" % self.loopback_port
            backends = ("@py",)
        else:
            name = "GPIB0::%d::INSTR" % gpib
            backends = ("", "@py")  # the system's VISA library, else the pure-Python backend
        causes = []
        for backend in backends:
            try:
                self.manager = pyvisa.ResourceManager(backend) if backend else pyvisa.ResourceManager()
                break
            except Exception as error:
                causes.append("%s: %s" % (backend or "default", error))
        if self.manager is None:
            return {"ok": False, "unusable": True,
                    "error": "no VISA backend for pyvisa in %s (%s)" % (sys.executable, "; ".join(causes))}
        # Loading the backend is local work that a busy machine may make slow; the request's
        # limit is for the analyser.
        self.clock.start()
        try:
            self.instrument = Instrument(self.manager, name, self.clock, self.loopback_port is not None)
            idn = self.instrument.query("*IDN?")
        except (Abandoned, OutOfTime):
            self.close()
            raise
        except Exception as error:
            self.close()
            return {"ok": False, "error": "Cannot open %s: %s" % (name, error)}
        if idn is None:
            cause = self.instrument.connection_error
            self.close()
            if cause is not None:
                return {"ok": False, "error": "Cannot open %s: %s" % (name, cause)}
            return {"ok": False, "error": "*IDN? failed \u2014 please check the device connection"}
        self.idn = idn.strip()
        return {"ok": True, "idn": self.idn}

    def _require(self):
        if self.instrument is None:
            raise BridgeError("VNA not connected")
        return self.instrument

    def save_snp_file(self, request):
        path = request.get("path")
        num_ports = request.get("num_ports")
        ports = request.get("ports")
        if not isinstance(path, str) or not path:
            raise BridgeError("path must be a file path")
        if not isinstance(num_ports, int) or isinstance(num_ports, bool) or not 1 <= num_ports <= 99:
            raise BridgeError("num_ports must be a port count")
        if not isinstance(ports, list) or not all(isinstance(p, int) and not isinstance(p, bool) for p in ports):
            raise BridgeError("ports must be a list of integers")
        instrument = self._require()
        chain = save_snp_pna if is_pna(self.idn) else save_snp_ena
        return chain(instrument, num_ports, ports, path)

    def get_image(self, request):
        path = request.get("path")
        if not isinstance(path, str) or not path:
            raise BridgeError("path must be a file path")
        instrument = self._require()
        chain = get_image_pna if is_pna(self.idn) else get_image_ena
        return chain(instrument, path)

    def disconnect(self, _request):
        self.close()
        return {"ok": True}


def answer(reply):
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()


def read_requests(lines, closed):
    """Feeds request lines to the main loop and notes when the program closes our input, so that
    a chain under way stops at its next step."""
    source = sys.stdin.buffer
    while True:
        line = source.readline(MAX_REQUEST_BYTES + 1)
        if not line:
            break
        if len(line) > MAX_REQUEST_BYTES and not line.endswith(b"\n"):
            while line and not line.endswith(b"\n"):
                line = source.readline(MAX_REQUEST_BYTES)
            lines.put(b"")
            continue
        lines.put(line)
    closed.set()
    lines.put(None)
    if BUSY.is_set():
        # The program has gone while a chain was under way: nobody waits for its answer, so it
        # ends now rather than after the analyser's next time-out, though never mid-write.
        with WRITE_LOCK:
            os._exit(0)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Korvex VNA bridge")
    # Test seams only: the program's tests reach a simulated analyser speaking raw SCPI on a
    # loopback port, and shorten every wait and time-out.
    parser.add_argument("--loopback-port", type=int, default=None)
    parser.add_argument("--time-scale", type=float, default=1.0)
    arguments = parser.parse_args(argv)
    if arguments.loopback_port is not None and not 0 < arguments.loopback_port < 65536:
        parser.error("--loopback-port must be a TCP port")
    if not 0.0 < arguments.time_scale <= 1.0:
        parser.error("--time-scale must be in (0, 1]")
    return arguments


def main(argv=None):
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    closed = threading.Event()
    lines = queue.Queue()
    threading.Thread(target=read_requests, args=(lines, closed), daemon=True).start()
    clock = Clock(arguments.time_scale, closed)
    bridge = Bridge(clock, arguments.loopback_port)
    handlers = {
        "connect": bridge.connect,
        "save_snp_file": bridge.save_snp_file,
        "get_image": bridge.get_image,
        "disconnect": bridge.disconnect,
    }
    while True:
        raw = lines.get()
        if raw is None:
            break
        if raw == b"":
            answer({"ok": False, "error": "request too long"})
            continue
        line = raw.decode("utf-8", "replace").strip()
        if not line:
            continue
        try:
            request = json.loads(line)
        except Exception:  # malformed or absurdly nested
            answer({"ok": False, "error": "request is not JSON"})
            continue
        if not isinstance(request, dict) or request.get("cmd") not in handlers:
            answer({"ok": False, "error": "Unknown command: %s" % (request.get("cmd") if isinstance(request, dict) else request)})
            continue
        clock.start()
        BUSY.set()
        try:
            answer(handlers[request["cmd"]](request))
        except Abandoned:
            break
        except OutOfTime as error:
            # Only the connect gets here: every chain answers its own time-out, naming its options.
            last = bridge.instrument.last_command if bridge.instrument is not None else ""
            if bridge.instrument is not None:
                bridge.instrument.out_of_step = True
            answer({"ok": False, "error": "%s (last command: %s)" % (error, last)})
        except BridgeError as error:
            answer({"ok": False, "error": str(error)})
        except Exception as error:  # one failed request must not end the bridge
            answer({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
        finally:
            BUSY.clear()
            clock.deadline = None
    # Standard input closed: the program has gone.
    bridge.close()


if __name__ == "__main__":
    main()
