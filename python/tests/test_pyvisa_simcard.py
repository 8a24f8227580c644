"""The simulated card's VISA library as a general VISA client uses it:
Debian's python3-pyvisa lists it, opens it, reads and writes its registers
at every width, reads its identity, sets and reads the session timeout and
closes it. Skipped where python3-pyvisa is not installed."""
import math
import os
import sys
import unittest

try:
    import pyvisa
    from pyvisa import constants
    from pyvisa.constants import StatusCode
except ImportError:
    pyvisa = None

RESOURCE = "PXI0::10::INSTR"
FIRMWARE_REGISTER = 0x6001A8
# Registers the driver never uses, so this test shares the card with the
# package's other tests without disturbing them.
SCRATCH = 0x100


def simcard_path():
    """The simulated card's VISA library: the build's, or the one the
    package finds beside the driver library."""
    path = os.environ.get("VORPEL_SIMCARD_LIBRARY")
    if path:
        return path
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from vorpel import sim

    return sim.library_path()


@unittest.skipIf(pyvisa is None, "needs pyvisa: install the Debian package python3-pyvisa")
class PyvisaOnTheSimulatedCard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rm = pyvisa.ResourceManager(simcard_path())
        cls.bar0 = constants.AddressSpace.pxi_bar0

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()

    def setUp(self):
        self.card = self.rm.open_resource(RESOURCE)
        self.addCleanup(self.card.close)
        for offset in range(SCRATCH, SCRATCH + 16, 4):
            self.addCleanup(self.card.write_memory, self.bar0, offset, 0, 32)

    def assertVisaError(self, status, call, *args):
        with self.assertRaises(pyvisa.VisaIOError) as raised:
            call(*args)
        self.assertEqual(raised.exception.error_code, status)

    def test_lists_and_opens_the_card_as_a_pxi_instrument(self):
        self.assertEqual(self.rm.list_resources(), (RESOURCE,))
        self.assertEqual(self.rm.list_resources("PXI?*INSTR"), (RESOURCE,))
        info = self.rm.resource_info("pxi0::10::instr")
        self.assertEqual(info.interface_type, constants.InterfaceType.pxi)
        self.assertEqual(info.interface_board_number, 0)
        self.assertEqual(info.resource_class, "INSTR")
        self.assertEqual(info.resource_name, RESOURCE)
        self.assertIsInstance(self.card, pyvisa.resources.PXIInstrument)

    def test_reads_the_identity_the_driver_checks(self):
        self.assertEqual(self.card.get_visa_attribute(constants.VI_ATTR_MANF_ID), 45)
        self.assertEqual(self.card.get_visa_attribute(constants.VI_ATTR_MODEL_CODE), 0x301A)
        self.assertEqual((self.card.manufacturer_id, self.card.model_code), (45, 0x301A))

    def test_reads_the_firmware_word_at_every_width(self):
        word = self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 32)
        version = "v%02d.%02d.%02d" % ((word >> 12) & 0xF, (word >> 4) & 0xFF, word & 0xF)
        self.assertEqual(version, "v01.35.04")
        # Little-endian lanes of the same register.
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 16), word & 0xFFFF)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER + 2, 16), word >> 16)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER, 8), word & 0xFF)
        self.assertEqual(self.card.read_memory(self.bar0, FIRMWARE_REGISTER + 1, 8), (word >> 8) & 0xFF)

    def test_writes_and_reads_back_at_every_width(self):
        for width, offset, value in [
            (8, SCRATCH + 3, 0xA5),
            (16, SCRATCH + 6, 0xBEEF),
            (32, SCRATCH + 4, 0xFFFFFFFE),
            (64, SCRATCH + 8, 0x0123456789ABCDEF),
        ]:
            with self.subTest(width=width):
                self.card.write_memory(self.bar0, offset, value, width)
                self.assertEqual(self.card.read_memory(self.bar0, offset, width), value)

        # A narrow write changes its lane only; 64 bits span two registers,
        # the low word first.
        self.card.write_memory(self.bar0, SCRATCH, 0x11223344, 32)
        self.card.write_memory(self.bar0, SCRATCH + 1, 0xAB, 8)
        self.card.write_memory(self.bar0, SCRATCH + 2, 0xCAFE, 16)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH, 32), 0xCAFEAB44)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH + 8, 32), 0x89ABCDEF)
        self.assertEqual(self.card.read_memory(self.bar0, SCRATCH + 12, 32), 0x01234567)

    def test_the_timeout_is_kept_per_session(self):
        self.assertEqual(self.card.timeout, 2000)
        other = self.rm.open_resource(RESOURCE)
        self.addCleanup(other.close)
        for timeout in (1500, 0):
            self.card.timeout = timeout
            self.assertEqual(self.card.timeout, timeout)
        self.card.timeout = None  # no limit
        self.assertTrue(math.isinf(self.card.timeout))
        self.assertEqual(other.timeout, 2000)

    def test_refusals_are_visa_statuses(self):
        self.assertVisaError(StatusCode.error_resource_not_found, self.rm.open_resource, "PXI0::99::INSTR")
        self.assertVisaError(StatusCode.error_invalid_resource_name, self.rm.resource_info, "PXI0::::INSTR")
        self.assertVisaError(StatusCode.error_nonsupported_offset_alignment,
                             self.card.read_memory, self.bar0, SCRATCH + 2, 32)
        self.assertVisaError(StatusCode.error_nonsupported_offset_alignment,
                             self.card.write_memory, self.bar0, SCRATCH + 4, 1, 64)
        self.assertVisaError(StatusCode.error_invalid_address_space,
                             self.card.read_memory, constants.AddressSpace.pxi_bar1, SCRATCH, 32)
        self.assertVisaError(StatusCode.error_nonsupported_attribute,
                             self.card.get_visa_attribute, constants.VI_ATTR_MANF_NAME)
        self.assertVisaError(StatusCode.error_attribute_read_only,
                             self.card.set_visa_attribute, constants.VI_ATTR_MANF_ID, 1)

    def test_a_closed_session_is_gone(self):
        card = self.rm.open_resource(RESOURCE)
        session = card.session
        card.close()
        # Asked directly: the library itself no longer knows the handle.
        self.assertVisaError(StatusCode.error_invalid_object,
                             self.rm.visalib.in_32, session, self.bar0, FIRMWARE_REGISTER)


if __name__ == "__main__":
    unittest.main()
