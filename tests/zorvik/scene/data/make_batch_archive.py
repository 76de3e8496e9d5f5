#!/usr/bin/env python3
"""Writes a big-endian segmented batch archive with deflated members.

Three batches: float positions with quantised 16-bit texture coordinates and byte colours
(16-bit indices, two segments whose first record starts at slot 2), quantised 16-bit positions
(8-bit indices, one segment in slot 4, attribute maps to step over) and a dynamic batch of
float positions without indices or segments. Slots 0 and 1 belong to no batch.
"""
import struct
import sys
import zipfile


def be(fmt, *values):
    return struct.pack('>' + fmt, *values)


def header():
    return (b'BAT' + bytes([1]) + be('6f', -1.0, -2.0, -3.0, 4.0, 5.0, 6.0)
            + be('4I', 1, 3, 5, 44))


def segments_table():
    return b''.join(be('2I', b, p) for b, p in [(0, 0), (0, 1), (0, 0), (0, 1), (1, 0)])


def batch_head(n, static, map_bytes, material):
    return b'ABAT' + be('4H', n, static, map_bytes, material)


def segment(seg_id, box, first, end, enabled, layer, first_vertex, end_vertex):
    return (be('I', seg_id) + be('6f', *box) + be('3I', first, end, end) + bytes([enabled])
            + be('h', layer) + be('3H', first_vertex, end_vertex, end_vertex))


def records(entries):
    return be('I', len(entries)) + b''.join(be('I4H', *e) for e in entries)


def blocks(*values):
    return b''.join(be('6f', *v) for v in values)


def index_block(prim, index_type, count, prims, first, end):
    return be('6I', prim, index_type, count, prims, first, end)


def batch0():
    out = bytes([0])
    # offset, attribute, value type, components, vertex size
    out += records([(0, 0, 6, 3, 20), (12, 1, 2, 2, 20), (16, 18, 1, 4, 20)])
    out += blocks((1, 1, 1, 0, 0, 0), (0.5, 0.25, 1, 1, 2, 0))
    out += be('I', 6)
    for i in range(6):
        out += be('3f', i, 2 * i, -i) + be('2h', 10 * i, -i) + bytes([i, 0x10 + i, 0x20 + i, 0xFF])
    out += index_block(6, 1, 6, 2, 0, 6) + be('6H', 0, 1, 2, 3, 4, 5)
    return out


def batch1():
    out = bytes([0])
    out += records([(0, 0, 3, 3, 10), (6, 18, 1, 4, 10)])
    out += blocks((0.5, 0.5, 0.5, -1, -1, -1))
    out += be('I', 3)
    for i, p in enumerate([(2, 4, 6), (10, 12, 14), (20, 22, 24)]):
        out += be('3H', *p) + bytes([0x40 + i, 0x50, 0x60, 0x70])
    out += index_block(6, 0, 3, 1, 0, 3) + bytes([2, 1, 0])
    return out


def batch2():
    out = bytes([1])
    out += records([(0, 0, 6, 3, 12)])
    out += blocks((1, 1, 1, 0, 0, 0))
    out += be('I', 3)
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0)]:
        out += be('3f', *p)
    out += index_block(4, 255, 0, 1, 0, 3)
    return out


def main():
    path = sys.argv[1]
    info = batch_head(2, 2, 0, 0) + batch_head(1, 1, 30, 1) + bytes(range(30)) + batch_head(0, 0, 0, 2)
    segs = (segment(2, (0, 0, -2, 2, 4, 0), 0, 3, 1, -5, 0, 3)
            + segment(77, (3, 6, -5, 5, 10, -3), 3, 6, 0, 7, 3, 6)
            + segment(4, (0, 1, 2, 9, 10, 11), 0, 3, 1, 0, 0, 3))
    members = [
        ('header.bin', header()),
        ('segments_table.bin', segments_table()),
        ('batch_info.bin', info),
        ('segments_info.bin', segs),
        ('batch_data.bin', batch0() + batch1() + batch2()),
    ]
    with zipfile.ZipFile(path, 'w', compression=zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(name, data)


if __name__ == '__main__':
    main()
