#!/usr/bin/env python3
"""Writes the two-record RESULT.DAT and the overview page expected from it (locale C,
title "Findlark", single results listed). Built from the byte layout and the page pieces
directly, independent of the C++ writers."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def short(text, cap, pad=b""):
    field = bytes([len(text)]) + text + pad
    return field + bytes(cap + 1 - len(field))


def record(query, started, hits, entries, query_pad=b""):
    b = short(query, 251, query_pad) + struct.pack("<dH", started, hits)
    names = {k: n for k, (n, _) in entries.items()}
    ids = {k: i for k, (_, i) in entries.items()}
    for k in range(1, 74):
        b += short(names.get(k, b""), 20)
    for k in range(1, 74):
        b += short(ids.get(k, b""), 10)
    b += bytes(2)
    assert len(b) == 2600
    return b


META = b"Gesamtergebnis"
first = record(b"Haus am See", 35961.604166666664, 37, {
    3: (b"AltaVista DE", b"QWERTYUIOP"),
    40: (b"FTP Search", b"ASDFGHJKLZ"),
    41: (b"Gopher", b"ZXCVBNMASD"),
    73: (META, b"MNBVCXYLKJ"),
})
second = record(b'"Findlark" Metasuche \xfc', 36150 + (14 * 3600 + 5 * 60 + 9) / 86400, 0, {
    1: (b"Lycos", b"AAAAAAAAAA"),
    2: (b"Fireball", b"BBBBBBBBBB"),
    5: (b"Web.de", b"CCCCCCCCCC"),
    36: (b"Yahoo", b"DDDDDDDDDD"),
    37: (b"DejaNews", b"EEEEEEEEEE"),
    38: (b"Archie", b"FFFFFFFFFF"),
    39: (b"Veronica", b"GGGGGGGGGG"),
    72: (b"Twenty chars exactly", b"HHHHHHHHHH"),
    73: (META, b"POIUZTREWQ"),
}, query_pad=b"junk after the text")

with open(os.path.join(HERE, "RESULT.DAT"), "wb") as f:
    f.write(first + second)

CRLF = b"\r\n"
FONT = b"<FONT FACE=arial,helvetica SIZE=-1>"
head = [
    b"<HTML>",
    b"<HEAD>",
    b'<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=windows-1252">',
    b"<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"script-src 'none'\">",
    b"</HEAD>",
    b'<BODY TEXT="#000000" BGCOLOR="#E6ECEC" LINK="#330033" VLINK="#000000" ALINK="#FF0000">',
    b'<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3 WIDTH="100%" BGCOLOR="#CCCCCC" >',
    b"<TR>",
    b'<TD ALIGN=center BGCOLOR="#CCFFFF">',
    FONT,
    b"<BR>",
    b"<H4>",
    b"Findlark<BR>",
    b"</H4><CENTER>",
    b"</FONT>",
    b"</TD>",
    b"</TR>",
    b"</TABLE><BR>",
    b'<FONT FACE="Arial, Helvetica" SIZE=-1>',
    b"<TABLE BORDER=1 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
    b"<TR>",
    b'<TD ALIGN=center BGCOLOR="#66FFFF">',
    FONT,
    b"<H3>",
    b"Ergebnisse der Findlark",
    b'</H3><A HREF="http://www.findlark.example/">Findlark - Metasuche im Netz</A><BR><BR><CENTER>',
    b"<P>",
    b"</FONT>",
    b"</TD>",
    b"</TR>",
    b"</TABLE>",
    b"<P>",
    b"<BR><BR>",
]
page = b"".join(line + CRLF for line in head)


def search_line(words, date, time):
    return (FONT + CRLF + b"<BR><BR><B>Suchw\xf6rter:</B> " + words +
            b"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<B>Datum:</B> " + date + b" / " + time + CRLF +
            b"</FONT>" + CRLF)


TABLE = (FONT + CRLF + b"<P>Einzelergebnisse:</B>" + CRLF +
         b'<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=5 WIDTH="97%" BGCOLOR="#CCCCCC" >' + CRLF +
         b"<TR>" + CRLF)
FILLER = b"<TD>&nbsp;&nbsp;&nbsp;</TD>"
ROW = b"</TR><TR>"


def cell(name, pid):
    return (b'<TD><FONT FACE="Arial,Helvetica" FONT SIZE=-1><A HREF="' + pid + b'.html">' + CRLF +
            name + CRLF + b"</A>" + CRLF + b"</FONT></TD>")


def meta(pid, count):
    return (FONT + CRLF + b"<P><BR>Meta-Ergebnis:" + CRLF +
            b'<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=1 WIDTH="30%" BGCOLOR="#CCCCCC">' +
            b'<TR><TD><FONT FACE="Arial,Helvetica" FONT SIZE=-1><A HREF="' + pid + b'.html">' + CRLF +
            b"<B>Gesamtergebnis (" + count + b")</B>" + CRLF + b"</A>" + CRLF +
            b"</FONT></TD></TABLE><BR><HR>")


page += search_line(b"Haus am See", b"06/15/98", b"14:30:00")
page += TABLE + ROW + cell(b"AltaVista DE", b"QWERTYUIOP") + cell(b"FTP Search", b"ASDFGHJKLZ")
page += cell(b"Gopher", b"ZXCVBNMASD") + FILLER + FILLER + b"</TABLE>"
page += meta(b"MNBVCXYLKJ", b"37")
# The words are written as text: their double quotes as references.
page += search_line(b'&quot;Findlark&quot; Metasuche \xfc', b"12/21/98", b"14:05:09")
page += TABLE + ROW + cell(b"Lycos", b"AAAAAAAAAA") + cell(b"Fireball", b"BBBBBBBBBB")
page += cell(b"Web.de", b"CCCCCCCCCC") + cell(b"Yahoo", b"DDDDDDDDDD") + cell(b"DejaNews", b"EEEEEEEEEE")
page += ROW + cell(b"Archie", b"FFFFFFFFFF") + cell(b"Veronica", b"GGGGGGGGGG")
page += cell(b"Twenty chars exactly", b"HHHHHHHHHH") + FILLER + FILLER + b"</TABLE>"
page += meta(b"POIUZTREWQ", b"0")
page += b"</CENTER></FONT></HTML>" + CRLF

with open(os.path.join(HERE, "Suchergebnis.htm"), "wb") as f:
    f.write(page)
