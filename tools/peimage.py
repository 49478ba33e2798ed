"""Reads the parts of a PE file (PE32 or PE32+) that the build's tools,
checks and test bed need: machine, subsystem, sections, the certificate
table's size, the resources and delay-load descriptors. A file that is no PE
image raises ValueError (or struct.error when it ends inside the headers).

  tools/peimage.py machine FILE    prints i386, amd64 or the machine's number
"""
import struct
import sys

PE32_MAGIC = 0x10B
IMAGE_SCN_MEM_EXECUTE = 0x20000000
MACHINE_I386 = 0x14C
MACHINES = {MACHINE_I386: "i386", 0x8664: "amd64"}


class Image:
    """The parts of a PE file that the checks read."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.image_base = struct.unpack_from("<I", data, optional + 28)[0] if self.magic == PE32_MAGIC else None
        directories = optional + (96 if self.magic == PE32_MAGIC else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        # The certificate table (Authenticode signatures): 0 when unsigned.
        self.security_size = struct.unpack_from("<I", data, directories + 4 * 8 + 4)[0]
        self.sections = []
        self.code = []  # (rva, size) of the executable sections
        for i in range(sections):
            at = optional + optional_size + 40 * i
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((rva, max(size, raw_size), raw))
            if struct.unpack_from("<I", data, at + 36)[0] & IMAGE_SCN_MEM_EXECUTE:
                self.code.append((rva, size, raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address 0x%x lies in no section" % rva)

    def resources(self):
        """{(type, name): bytes} of every resource (first language); ids
        are ints, names upper-case text."""
        base = self.offset(self.resource_rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if key & 0x80000000:
                    at = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    key = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le").upper()
                yield key, target

        for kind, names in entries(0):
            for name, languages in entries(names & 0x7FFFFFFF):
                _, leaf = next(entries(languages & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)
                found[(kind, name)] = self.data[self.offset(rva):self.offset(rva) + size]
        return found

    def delay_import(self, descriptor_rva):
        """The delay-load descriptor at descriptor_rva as (DLL name, the
        addresses its import address table holds in the file, one per
        imported function), or None when its attributes are not 1 (addresses
        as RVAs, the only form our linker writes)."""
        attributes, name, _, iat, names = struct.unpack_from("<IIIII", self.data, self.offset(descriptor_rva))
        if attributes != 1:
            return None
        start = self.offset(name)
        dll = self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")
        width, form = (4, "<I") if self.magic == PE32_MAGIC else (8, "<Q")
        slots = []
        while struct.unpack_from(form, self.data, self.offset(names + width * len(slots)))[0]:
            slots.append(struct.unpack_from(form, self.data, self.offset(iat + width * len(slots)))[0])
        return dll, slots


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "machine":
        sys.exit(__doc__)
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    try:
        machine = Image(data).machine
    except (ValueError, struct.error) as e:
        sys.exit("peimage: %s: %s" % (sys.argv[2], e))
    print(MACHINES.get(machine, "0x%x" % machine))


if __name__ == "__main__":
    main()
