#pragma once

#include <QByteArray>

// Intel-HEX text for test files, written independently of the reader under test.
QByteArray intelHexRecord(int type, int address, const QByteArray &data);
// Data records of 16 bytes for image[from..to) and the end record, CR LF line ends.
QByteArray intelHexFile(const QByteArray &image, int from, int to);
