#!/usr/bin/python3
"""Writes the import readers' test files into a folder: CSV in UTF-8 and Windows-1254, Terkon
backups (EXA containers of zlib blocks holding SQLite files), SQLite files and XLSX workbooks,
each sound or made hostile on purpose. Every file is made here; none comes from another
program.

    make_fixtures.py FOLDER            all fixtures
    make_fixtures.py --seeds FOLDER    small sound and hostile inputs per reader, as fuzz seeds
"""

import io
import os
import sqlite3
import struct
import sys
import tempfile
import zipfile
import zlib

# ---------------------------------------------------------------- EXA containers

HEADER = b"\x01EXABili Yazilim\x00Terkon Veresiye 5.0\x00"


def u32(value):
    return struct.pack("<I", value)


def blocks_of(content, pieces):
    """The content as `pieces` zlib streams, one per block."""
    if not content:
        return []
    size = max(1, -(-len(content) // pieces))
    return [zlib.compress(content[i:i + size]) for i in range(0, len(content), size)]


def listing_of(entries, sizes=None):
    lines = []
    for name, content in entries:
        size = (sizes or {}).get(name, len(content))
        lines.append(name.encode("cp1254") + b"\t2024.03.05 10:00:00 Boyut=" + str(size).encode())
    return b"\r\n".join(lines) + b"\r\n"


def exa(entries, *, header=HEADER, declared=None, count=None, listing=None, method=b"EC2\x00",
        trailer=u32(0), tail=b"", pieces=2, block_hook=None, with_listing=True):
    """An EXA container; the keyword arguments spoil one part at a time."""
    listed = listing if listing is not None else listing_of(entries)
    all_entries = ([("FILE:LIST", listed)] if with_listing else []) + list(entries)
    total = sum(len(content) for _, content in all_entries)
    out = bytearray(u32(len(header)) + header)
    out += u32(total if declared is None else declared)
    out += u32(len(all_entries) - 1 if count is None else count)
    for name, content in all_entries:
        raw_name = name.encode("cp1254")
        out += u32(len(raw_name)) + raw_name + b"\x00\x00\x00\x00" + method
        blocks = blocks_of(content, pieces)
        if block_hook:
            blocks = block_hook(name, blocks)
        for block in blocks:
            out += u32(len(block)) + block
        out += u32(0)
    out += trailer + tail
    return bytes(out)


def sqlite_bytes(build):
    """The bytes of an SQLite file that `build(connection)` fills."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "db")
        connection = sqlite3.connect(path)
        connection.execute("PRAGMA synchronous=OFF")
        build(connection)
        connection.commit()
        connection.close()
        with open(path, "rb") as file:
            return file.read()


def cp(text):
    return text.encode("cp1254")


def general_file(currencies):
    def build(c):
        c.execute("CREATE TABLE Firma (ID INTEGER PRIMARY KEY, Ad TEXT, PBirim TEXT)")
        for i, currency in enumerate(currencies, 1):
            c.execute("INSERT INTO Firma VALUES (?, CAST(? AS TEXT), ?)",
                      (i, cp("Firma %d Ltd. Şti." % i), currency))
    return sqlite_bytes(build)


def company_file(cards, movements, extra_table=True, card_columns=None):
    """A Terkon company file: cards (kod, unvan, telefon, gsm, tel) and movements
    (cari id, tur, borc, alacak, tarih, saat, aciklama); text stored as Windows-1254."""
    def build(c):
        columns = card_columns or ("ID INTEGER PRIMARY KEY, Kod TEXT, Hesap INTEGER, Unvan TEXT, "
                                   "Telefon TEXT, Gsm TEXT, Tel TEXT, Adres TEXT, Borc REAL, "
                                   "Alacak REAL, SonIslem TEXT")
        c.execute("CREATE TABLE CariKart (%s)" % columns)
        c.execute("CREATE TABLE Data (ID INTEGER PRIMARY KEY, CariKartID INTEGER, Unvan TEXT, "
                  "Tur TEXT, Borc REAL, Alacak REAL, Tarih TEXT, Saat TEXT, Aciklama TEXT)")
        if extra_table:
            c.execute("CREATE TABLE Ayarlar (Anahtar TEXT, Deger TEXT)")
        if card_columns is None:
            for i, (kod, unvan, telefon, gsm, tel) in enumerate(cards, 1):
                c.execute("INSERT INTO CariKart VALUES (?, CAST(? AS TEXT), 1, CAST(? AS TEXT), "
                          "?, ?, ?, CAST(? AS TEXT), 0, 0, '')",
                          (i, cp(kod), cp(unvan), telefon, gsm, tel, cp("Çarşı Mah. İzmir")))
        for i, (cari, tur, borc, alacak, tarih, saat, aciklama) in enumerate(movements, 1):
            c.execute("INSERT INTO Data VALUES (?, ?, 'x', CAST(? AS TEXT), ?, ?, ?, ?, "
                      "CAST(? AS TEXT))", (i, cari, cp(tur), borc, alacak, tarih, saat,
                                           cp(aciklama)))
    return sqlite_bytes(build)


CARDS = [("C001", "Şükrü Öztürk", "0232 111 22 33", "0532 111 22 33", "0232 444 55 66"),
         ("C002", "Ayşe Çağlayan", "", "0533 222 33 44", "")]
MOVEMENTS = [(1, "Borç", 1250.5, 0, "05.03.2024", "14:30", "Satış ığüşöç"),
             (2, "Tahsilat", 0, 12.34, "2024-03-06", "09:05:00", "Ödeme")]


def recursive_view_general():
    def build(c):
        c.execute("CREATE VIEW Firma AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                  "SELECT x + 1 FROM n) SELECT 'TL' AS PBirim FROM n")
    return sqlite_bytes(build)


def exa_fixtures(out):
    tl = general_file(["TL", "TRY"])
    frm1 = company_file(CARDS, MOVEMENTS)
    frm2 = company_file(CARDS[:1], MOVEMENTS[:1], extra_table=False)
    sound = [("Veri\\data.edb", tl), ("Veri\\frm1.edb", frm1), ("Veri/FRM2.EDB", frm2),
             ("Rapor.txt", "Açıklama".encode("cp1254"))]
    out["terkon.exa"] = exa(sound, pieces=3)
    out["terkon_one_company.exa"] = exa([("data.edb", tl), ("frm1.edb", frm1)])
    out["usd.exa"] = exa([("data.edb", general_file(["TL", "USD"])), ("frm1.edb", frm1)])
    out["blank_currency.exa"] = exa([("data.edb", general_file([""])), ("frm1.edb", frm1)])
    out["no_company_row.exa"] = exa([("data.edb", general_file([])), ("frm1.edb", frm1)])
    out["no_general.exa"] = exa([("frm1.edb", frm1)])
    out["no_company_file.exa"] = exa([("data.edb", tl), ("notlar.txt", b"x")])
    out["recursive_view.exa"] = exa([("data.edb", recursive_view_general()), ("frm1.edb", frm1)])
    cards_without_unvan = company_file([], [], card_columns="ID INTEGER, Kod TEXT, Hesap INTEGER")
    out["terkon_schema.exa"] = exa([("data.edb", tl), ("frm1.edb", cards_without_unvan)])
    # The currency is checked before any company file, wherever the general file stands.
    out["usd_after_company.exa"] = exa([("frm1.edb", cards_without_unvan),
                                        ("data.edb", general_file(["USD"]))])
    small = [("data.edb", tl), ("frm1.edb", frm1)]
    out["listing_off_by_one.exa"] = exa(small, listing=listing_of(small, {"frm1.edb": len(frm1) + 1}))
    out["byte_after_trailer.exa"] = exa(small, tail=b"\x00")
    out["trailer_not_zero.exa"] = exa(small, trailer=u32(7))
    out["declared_wrong.exa"] = exa(small, declared=len(tl) + len(frm1) + 5 + len(listing_of(small)))
    out["declared_too_large.exa"] = exa(small, declared=67108865)
    out["count_too_large.exa"] = exa(small, count=101)
    out["method_ec1.exa"] = exa(small, method=b"EC1\x00")
    out["no_signature.exa"] = exa(small, header=b"Baska bir program")
    out["short.exa"] = b"\x00" * 15
    out["repeated_name.exa"] = exa([("data.edb", tl), ("frm1.edb", frm1), ("frm1.edb", frm1)])
    out["repeated_base_name.exa"] = exa([("data.edb", tl), ("A\\frm1.edb", frm1),
                                         ("B/FRM1.edb", frm1)])
    out["no_listing.exa"] = exa(small, with_listing=False)
    out["bad_listing_line.exa"] = exa(small, listing=b"data.edb boyut yok\r\n")
    whole = exa(small)
    out["truncated.exa"] = whole[: len(whole) // 2]
    out["huge_header_length.exa"] = u32(0xFFFFFFF0) + HEADER + b"\x00" * 16

    def bad_checksum(name, blocks):
        if name != "frm1.edb":
            return blocks
        first = bytearray(blocks[0])
        first[-1] ^= 0xFF
        return [bytes(first)] + blocks[1:]
    out["bad_checksum.exa"] = exa(small, block_hook=bad_checksum)

    def two_streams(name, blocks):
        return [blocks[0] + blocks[0]] + blocks[1:] if name == "frm1.edb" else blocks
    out["two_streams_in_block.exa"] = exa(small, block_hook=two_streams)

    def cut_stream(name, blocks):
        return [blocks[0][:-6]] + blocks[1:] if name == "frm1.edb" else blocks
    out["unfinished_stream.exa"] = exa(small, block_hook=cut_stream)

    def garbage(name, blocks):
        return [b"\x78\x9c\xff\xff\xff\xff"] + blocks[1:] if name == "frm1.edb" else blocks
    out["invalid_stream.exa"] = exa(small, block_hook=garbage)

    # A block of a few kilobytes that inflates past the limit: refused while inflating.
    bomb = zlib.compress(b"\x00" * (70 << 20), 9)

    def inflate_bomb(name, blocks):
        return [bomb] if name == "frm1.edb" else blocks
    out["zip_bomb.exa"] = exa(small, block_hook=inflate_bomb, declared=1000)
    return tl, frm1


# ---------------------------------------------------------------- SQLite files

def sqlite_fixtures(out):
    def plain(c):
        c.execute("CREATE TABLE musteriler (CariKod TEXT, Unvan TEXT, Telefon TEXT, Bakiye REAL)")
        c.execute("INSERT INTO musteriler VALUES ('M1', 'Gül Şahin', '0555', 12.34)")
        c.execute("INSERT INTO musteriler VALUES ('M2', 'İsmail Işık', NULL, 1e15)")
        c.execute("CREATE TABLE hareketler (CariBaglantisi TEXT, Tarih TEXT, Tutar REAL, "
                  "Aciklama TEXT, Adet INTEGER)")
        c.execute("INSERT INTO hareketler VALUES ('M1', '2024-03-05', 0.1, 'çay', 3)")
        c.execute('CREATE TABLE "tırnak""lı" (Kod TEXT)')
        c.execute("CREATE VIRTUAL TABLE arama USING fts5(metin)")
        c.execute("CREATE VIEW sonsuz AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                  "SELECT x + 1 FROM n) SELECT x FROM n")
        c.execute("CREATE TRIGGER iz AFTER INSERT ON musteriler BEGIN "
                  "INSERT INTO hareketler VALUES ('tetik', '', 0, '', 0); END")
    out["plain.sqlite"] = sqlite_bytes(plain)

    def wal(c):
        c.execute("PRAGMA journal_mode=WAL")
        c.execute("CREATE TABLE t (Kod TEXT, Unvan TEXT)")
        c.execute("INSERT INTO t VALUES ('W1', 'Günlük')")
    out["wal_mode.db"] = sqlite_bytes(wal)

    def expensive(c):
        whens = " ".join("WHEN %d THEN %d" % (i, i) for i in range(3000))
        # The integrity check computes the NOT NULL column on every row.
        c.execute("CREATE TABLE pahali (a INTEGER, b INTEGER NOT NULL GENERATED ALWAYS AS "
                  "(CASE a %s ELSE -1 END))" % whens)
        c.executemany("INSERT INTO pahali (a) VALUES (?)", [(-i,) for i in range(20000)])
    out["effort.sqlite3"] = sqlite_bytes(expensive)

    def huge_value(c):
        c.execute("CREATE TABLE buyuk (a INTEGER, b BLOB GENERATED ALWAYS AS (zeroblob(900000000)))")
        c.execute("INSERT INTO buyuk (a) VALUES (1)")
    out["huge_value.db"] = sqlite_bytes(huge_value)

    def repeated_default(c):
        c.execute("CREATE TABLE t (a INTEGER)")
        c.executemany("INSERT INTO t VALUES (?)", [(i,) for i in range(100)])
        # Rows written before the column existed read its default: one megabyte each.
        c.execute("ALTER TABLE t ADD COLUMN b BLOB DEFAULT x'%s'" % ("41" * 1000000))
    out["repeated_default.db"] = sqlite_bytes(repeated_default)

    def many_rows(c):
        c.execute("CREATE TABLE t (Kod INTEGER)")
        c.executemany("INSERT INTO t VALUES (?)", [(i,) for i in range(100001)])
    out["rows_over.db"] = sqlite_bytes(many_rows)

    def rows_at_limit(c):
        c.execute("CREATE TABLE t (Kod INTEGER)")
        c.executemany("INSERT INTO t VALUES (?)", [(i,) for i in range(100000)])
    out["rows_at_limit.db"] = sqlite_bytes(rows_at_limit)

    def many_cells(c):
        c.execute("CREATE TABLE t (%s)" % ", ".join("c%d INTEGER" % i for i in range(60)))
        c.executemany("INSERT INTO t (c0) VALUES (?)", [(i,) for i in range(90000)])
    out["cells_over.db"] = sqlite_bytes(many_cells)

    def wide(c):
        c.execute("CREATE TABLE t (%s)" % ", ".join("c%d INTEGER" % i for i in range(1500)))
    out["wide.db"] = sqlite_bytes(wide)

    def for_damage(c):
        c.execute("CREATE TABLE t (Kod TEXT, Unvan TEXT)")
        c.executemany("INSERT INTO t VALUES (?, ?)", [("K%d" % i, "x" * 200) for i in range(200)])
    image = bytearray(sqlite_bytes(for_damage))
    page = struct.unpack(">H", image[16:18])[0]
    for number in range(2, len(image) // page):
        image[number * page] = 0x07  # no valid b-tree page type
    out["damaged.db"] = bytes(image)

    lying = bytearray(sqlite_bytes(for_damage))
    lying[28:32] = struct.pack(">I", 0x00100000)  # claims a million pages
    out["claims_huge.db"] = bytes(lying)
    out["not_sqlite.db"] = b"Bu bir veritabani degil\n" * 10


def wal_beyond_limit(folder):
    """A small file whose write-ahead log holds 70 MB more: the image is above the limit
    although the file itself is not. Copied while the writer still holds the log open."""
    import shutil
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "db")
        c = sqlite3.connect(path)
        c.execute("PRAGMA journal_mode=WAL")
        c.execute("PRAGMA wal_autocheckpoint=0")
        c.execute("PRAGMA synchronous=OFF")
        c.execute("CREATE TABLE t (Kod TEXT, Veri BLOB)")
        c.executemany("INSERT INTO t VALUES (?, zeroblob(1000000))", [("K%d" % i,) for i in range(70)])
        c.commit()
        shutil.copyfile(path, os.path.join(folder, "wal_big.db"))
        shutil.copyfile(path + "-wal", os.path.join(folder, "wal_big.db-wal"))
        c.close()


# ---------------------------------------------------------------- CSV files

def csv_fixtures(out):
    text = "MusteriAdi;CariKod\r\nŞükrü Çağlar İĞÜ;C-001\r\n"
    out["bom.csv"] = b"\xef\xbb\xbf" + text.encode("utf-8")
    out["turkish_1254.csv"] = text.encode("cp1254")
    out["gsm_telefon.csv"] = "Unvan,Gsm,Telefon\nA,0532,0232\n".encode()
    out["quoted.csv"] = ('Kod;Unvan;Tutar\r\n'
                         '"K;1";"Ad ""Soyad""";"1.234,56"\r\n'
                         '\r\n'
                         '"K2";"iki\r\nsatır";12,5\r\n'
                         '   \r\n'
                         'K3;son;7\r\n').encode()
    out["tabs.csv"] = "Kod\tUnvan\tTutar\nA1\tBir, iki\t5\nA2\tÜç\t6\n".encode()
    out["commas.csv"] = 'Kod,Unvan,Tutar\nA1,"Bir; iki",5\nA2,Üç,"1.234,5"\n'.encode()
    out["single_column.csv"] = "Unvan\nAhmet\nMehmet\n".encode()
    out["ragged.csv"] = "Kod;Unvan\nA;B\nC;D;E\n".encode()
    out["short_row.csv"] = "Kod;Unvan\nA;B\nC\n".encode()
    out["repeated_title.csv"] = "Kod;Kod\nA;B\n".encode()
    out["empty_title.csv"] = "Kod;;Unvan\nA;B;C\n".encode()
    out["empty.csv"] = b"\r\n\r\n"
    out["unclosed_quote.csv"] = 'Kod;Unvan\nA;"B\nC;D\n'.encode()
    out["rows_over.csv"] = ("Kod;Tutar\n" + "".join("K%d;%d\n" % (i, i) for i in range(100001))).encode()
    out["rows_at_limit.csv"] = ("Kod;Tutar\n" + "".join("K%d;%d\n" % (i, i) for i in range(100000))).encode()
    out["million_columns.csv"] = (";".join("s%d" % i for i in range(1000000)) + "\n").encode()
    width = 60
    out["cells_over.csv"] = (";".join("c%d" % i for i in range(width)) + "\n" +
                             (";" * (width - 1) + "\n") * 90000).encode()
    out["mixed_line_ends.csv"] = b"Kod;Unvan\rA;B\r\nC;D\n\nE;F"
    # Spreadsheets save "Unicode text" as UTF-16 with a byte-order mark.
    out["utf16le.csv"] = b"\xff\xfe" + text.encode("utf-16-le")
    out["utf16be.csv"] = b"\xfe\xff" + text.encode("utf-16-be")
    out["utf16_no_bom.csv"] = text.encode("utf-16-le")
    out["utf16_odd.csv"] = b"\xff\xfe" + text.encode("utf-16-le") + b"A"
    out["utf16_nul.csv"] = b"\xff\xfe" + "Unvan\r\n\x00Ahmet\r\n".encode("utf-16-le")
    out["nul.csv"] = b"Unvan;Kod\n\x00Ahmet;K1\n"
    out["too_big.csv"] = None  # made sparse by the caller


# ---------------------------------------------------------------- XLSX workbooks

CONTENT_TYPES = (b'<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats'
                 b'.org/package/2006/content-types"><Default Extension="xml" ContentType="application'
                 b'/xml"/></Types>')
ROOT_RELS = (b'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxml'
             b'formats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas'
             b'.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
             b'Target="xl/workbook.xml"/></Relationships>')


def raw_xlsx(sheets, shared=None, styles=None, members=None, date1904=False):
    """A workbook written part by part, for shapes openpyxl will not write."""
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    book = '<?xml version="1.0"?><workbook %s>%s<sheets>%s</sheets></workbook>' % (
        ns, '<workbookPr date1904="1"/>' if date1904 else "", "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, i, i)
                    for i, (name, _) in enumerate(sheets, 1)))
    rels = ['<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i, i)
            for i in range(1, len(sheets) + 1)]
    if shared is not None:
        rels.append('<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/'
                    '2006/relationships/sharedStrings" Target="sharedStrings.xml"/>')
    if styles is not None:
        rels.append('<Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/'
                    '2006/relationships/styles" Target="styles.xml"/>')
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", book)
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships">%s</Relationships>' % "".join(rels))
        for i, (_, data) in enumerate(sheets, 1):
            body = data if isinstance(data, bytes) else (
                '<?xml version="1.0"?><worksheet %s><sheetData>%s</sheetData></worksheet>'
                % (ns, data)).encode()
            z.writestr("xl/worksheets/sheet%d.xml" % i, body)
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", shared)
        if styles is not None:
            z.writestr("xl/styles.xml", styles)
        for name, data in (members or {}).items():
            z.writestr(name, data)
    return buffer.getvalue()


def openpyxl_book(build):
    import openpyxl
    book = openpyxl.Workbook()
    build(book)
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()


def lie_about_size(package, member, size):
    """The package with `member`'s uncompressed size written as `size` in both headers."""
    data = bytearray(package)
    name = member.encode()
    offset = 0
    while True:
        offset = data.find(b"PK\x03\x04", offset)
        if offset < 0:
            break
        length = struct.unpack("<H", data[offset + 26:offset + 28])[0]
        if data[offset + 30:offset + 30 + length] == name:
            data[offset + 22:offset + 26] = struct.pack("<I", size)
        offset += 4
    offset = 0
    while True:
        offset = data.find(b"PK\x01\x02", offset)
        if offset < 0:
            break
        length = struct.unpack("<H", data[offset + 28:offset + 30])[0]
        if data[offset + 46:offset + 46 + length] == name:
            data[offset + 24:offset + 28] = struct.pack("<I", size)
        offset += 4
    return bytes(data)


def xlsx_fixtures(out):
    import datetime

    def customers(book):
        sheet = book.active
        sheet.title = "Cariler"
        sheet.append(["CariKod", "Unvan", "Bakiye", "Adet", "Tarih", "Saat", "Aktif"])
        sheet.append(["C1", "Şükrü Öztürk", 12.34, 3, datetime.datetime(2024, 3, 5, 14, 30),
                      datetime.time(9, 15), True])
        sheet.append([None] * 7)
        sheet.append(["C2", "Ayşe", 1234567.89, -2, datetime.date(2024, 12, 31), None, False])
        book.create_sheet("Bos")
        moves = book.create_sheet("Hareketler")
        moves.append(["CariKartID", "Tarih", "Borc", "Alacak", "Aciklama"])
        moves.append(["C1", "05.03.2024", 100, 0, "satış"])
        # Row 3 leaves Borc empty: Alacak must stay under its own title.
        moves.cell(row=3, column=1, value="C2")
        moves.cell(row=3, column=2, value="06.03.2024")
        moves.cell(row=3, column=4, value=50.5)
        moves.cell(row=3, column=5, value="tahsilat")
    out["book.xlsx"] = openpyxl_book(customers)

    def formula(book):
        sheet = book.active
        sheet.append(["Kod", "Tutar"])
        sheet.append(["A", 5])
        sheet.append(["B", "=B2*2"])
    out["formula.xlsx"] = openpyxl_book(formula)

    def empty_title(book):
        sheet = book.active
        sheet["A1"] = "Kod"
        sheet["C1"] = "Unvan"
        sheet.append(["A", "x", "B"])
    out["empty_title.xlsx"] = openpyxl_book(empty_title)

    def repeated_title(book):
        book.active.append(["Kod", " Kod "])
    out["repeated_title.xlsx"] = openpyxl_book(repeated_title)

    def nothing(book):
        book.active.title = "Bos"
    out["no_rows.xlsx"] = openpyxl_book(nothing)

    shared = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
              '2006/main" count="99999999" uniqueCount="99999999"><si><t>Kod</t></si><si><r><t>Un'
              '</t></r><r><t>van</t></r><rPh><t>x</t></rPh></si><si><t>Gül</t></si></sst>')
    out["by_reference.xlsx"] = raw_xlsx([("S", '<row r="1"><c r="B1" t="s"><v>1</v></c>'
                                               '<c r="A1" t="s"><v>0</v></c></row>'
                                               '<row r="4"><c r="B4" t="s"><v>2</v></c>'
                                               '<c r="A4" t="inlineStr"><is><t>K1</t></is></c></row>'
                                               '<row><c t="inlineStr"><is><t>K2</t></is></c>'
                                               '<c t="str"><v>düz</v></c></row>')], shared=shared)
    out["beyond_titles.xlsx"] = raw_xlsx([("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>Kod</t>'
                                                '</is></c></row><row r="2"><c r="C2"><v>5</v></c>'
                                                '</row>')])
    laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
              + "".join('<!ENTITY lol%d "%s">' % (i, ("&lol%d;" % (i - 1) if i else "&lol;") * 10)
                        for i in range(9))
              + ']><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol8;</t></is></c></row>'
              '</sheetData></worksheet>').encode()
    out["laughs.xlsx"] = raw_xlsx([("S", laughs)])
    wide_row = "".join('<c t="inlineStr"><is><t>s%d</t></is></c>' % i for i in range(16384))
    out["wide.xlsx"] = raw_xlsx([("S", '<row r="1">%s</row>' % wide_row)])
    out["bad_reference.xlsx"] = raw_xlsx([("S", '<row r="1"><c r="AAAA1" t="inlineStr"><is><t>x'
                                                '</t></is></c></row>')])
    rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (i, i, i) for i in range(2, 100003))
    out["rows_over.xlsx"] = raw_xlsx([("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>Kod</t>'
                                            '</is></c></row>' + rows)])
    styles = ('<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/'
              'spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="170" '
              'formatCode="dd\\.mm\\.yyyy"/></numFmts><cellXfs count="4"><xf numFmtId="0"/>'
              '<xf numFmtId="14"/><xf numFmtId="20"/><xf numFmtId="170"/></cellXfs></styleSheet>')
    dated_rows = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Tarih</t></is></c>'
                  '<c r="B1" t="inlineStr"><is><t>Saat</t></is></c>'
                  '<c r="C1" t="inlineStr"><is><t>Tutar</t></is></c></row>'
                  '<row r="2"><c r="A2" s="3"><v>%s</v></c><c r="B2" s="2"><v>0.5</v></c>'
                  '<c r="C2" s="0"><v>12.34</v></c></row>')
    out["dates.xlsx"] = raw_xlsx([("S", dated_rows % "45356.6041666667")], styles=styles)
    out["dates_1904.xlsx"] = raw_xlsx([("S", dated_rows % "0")], styles=styles, date1904=True)
    bomb_sheet = (b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/'
                  b'spreadsheetml/2006/main"><sheetData>' + b" " * (70 << 20) +
                  b"</sheetData></worksheet>")
    honest = raw_xlsx([("S", bomb_sheet)])
    out["bomb_declared.xlsx"] = honest
    out["bomb_hidden.xlsx"] = lie_about_size(honest, "xl/worksheets/sheet1.xml", 1000)
    good = raw_xlsx([("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>Kod</t></is></c></row>')])
    out["bad_crc.xlsx"] = corrupt_crc(good, "xl/worksheets/sheet1.xml")
    out["not_zip.xlsx"] = b"PK\x03\x04 bozuk paket"
    out["broken_xml.xlsx"] = raw_xlsx([("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>Kod</x>'
                                             '</is></c></row>')])
    cell = '<row r="1"><c r="A1" t="inlineStr"><is><t>Kod%s</t></is></c></row>'
    out["deep.xlsx"] = raw_xlsx([("S", cell % ("<a>" * 257 + "</a>" * 257))])
    out["deep_enough.xlsx"] = raw_xlsx([("S", cell % ("<a>" * 240 + "</a>" * 240))])
    # 22 million levels: 66 MB unpacked, some 66 kB packed.
    out["deep_bomb.xlsx"] = raw_xlsx([("S", (
        '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
        '2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>').encode()
        + b"<a>" * 22000000)])
    # One text of a megabyte that every row names again: a few bytes of the sheet stand for a
    # megabyte each.
    out["shared_repeat.xlsx"] = raw_xlsx(
        [("S", '<row r="1"><c r="A1" t="inlineStr"><is><t>Unvan</t></is></c></row>' +
          "".join('<row r="%d"><c r="A%d" t="s"><v>0</v></c></row>' % (i, i)
                  for i in range(2, 100002)))],
        shared='<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
               '2006/main"><si><t>%s</t></si></sst>' % ("A" * 1000000))
    out["truncated.xlsx"] = good[: len(good) // 2]


def corrupt_crc(package, member):
    data = bytearray(package)
    name = member.encode()
    for signature, crc_at, length_at, name_at in ((b"PK\x03\x04", 14, 26, 30),
                                                  (b"PK\x01\x02", 16, 28, 46)):
        offset = 0
        while True:
            offset = data.find(signature, offset)
            if offset < 0:
                break
            length = struct.unpack("<H", data[offset + length_at:offset + length_at + 2])[0]
            if data[offset + name_at:offset + name_at + length] == name:
                data[offset + crc_at] ^= 0xFF
            offset += 4
    return bytes(data)


# ---------------------------------------------------------------- wide exports

def excel_column(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def wide_fixtures(out):
    """Ordinary exports at the row limit: 100000 rows of 51 columns."""
    columns = ["CariKod", "Unvan", "Telefon"] + ["Alan%d" % i for i in range(48)]
    lines = [";".join(columns)]
    for i in range(100000):
        lines.append("C-%06d;Müşteri %d Ltd. Şti.;0532%07d;" % (i, i, i) +
                     ";".join("d%d-%d" % (i % 997, c) for c in range(48)))
    out["wide_export.csv"] = ("\r\n".join(lines) + "\r\n").encode()
    # A workbook of the same shape within the unpacked limit: every row fills its first 24
    # columns and its last one, the cells between stay empty.
    titles = "".join('<c r="%s1" t="inlineStr"><is><t>%s</t></is></c>' % (excel_column(c), title)
                     for c, title in enumerate(columns))
    rows = []
    for r in range(2, 100002):
        cells = "".join("<c><v>%d</v></c>" % (r * c % 9973) for c in range(24))
        rows.append('<row r="%d">%s<c r="AY%d" t="inlineStr"><is><t>s%d</t></is></c></row>'
                    % (r, cells, r, r))
    out["wide_export.xlsx"] = raw_xlsx([("S", '<row r="1">%s</row>' % titles + "".join(rows))])


# ---------------------------------------------------------------- output

def write_all(folder):
    files = {}
    exa_fixtures(files)
    sqlite_fixtures(files)
    csv_fixtures(files)
    xlsx_fixtures(files)
    wide_fixtures(files)
    wal_beyond_limit(folder)
    for name, data in files.items():
        path = os.path.join(folder, name)
        if data is None:
            with open(path, "wb") as file:
                file.truncate(67108865)
            continue
        with open(path, "wb") as file:
            file.write(data)
    # The raw images inside the sound backup, for the image-level readers.
    tl, frm1 = general_file(["TL"]), company_file(CARDS, MOVEMENTS)
    no_tel = company_file([], [], card_columns="ID INTEGER, Kod TEXT, Hesap INTEGER, Unvan TEXT, "
                                               "Telefon TEXT, Gsm TEXT, Borc REAL, Alacak REAL")
    for name, data in (("general.edb", tl), ("frm1.edb", frm1), ("frm_no_tel.edb", no_tel)):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)


def write_seeds(folder):
    """Small inputs per reader, sound and hostile, for the fuzzers to start from."""
    files = {}
    exa_fixtures(files)
    sqlite_fixtures(files)
    csv_fixtures(files)
    xlsx_fixtures(files)
    # Big seeds (the inflation bombs) slow every run that mutates them; the tests cover them.
    limit = 65536
    for reader, suffixes in (("exa", (".exa",)), ("sqlite", (".db", ".sqlite", ".sqlite3")),
                             ("csv", (".csv",)), ("xlsx", (".xlsx",))):
        target = os.path.join(folder, reader)
        os.makedirs(target, exist_ok=True)
        for name, data in files.items():
            if data is None or not name.endswith(suffixes) or len(data) > limit:
                continue
            with open(os.path.join(target, name), "wb") as file:
                file.write(data)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--seeds":
        write_seeds(sys.argv[2])
    elif len(sys.argv) == 2:
        write_all(sys.argv[1])
    else:
        sys.exit(__doc__)
