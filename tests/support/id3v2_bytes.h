#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// ID3v2 tags made byte by byte, compressed frames and bombs among them.
namespace test {

/// A 28-bit number as ID3v2 writes sizes.
QByteArray Synchsafe(uint32_t v);
/// A zlib stream that inflates to mebibytes MiB of zeros, in about a kilobyte a MiB: one fully
/// flushed block of a MiB of zeros, repeated (its check value is not right, which nothing reaches).
QByteArray ZerosInflatingTo(int mebibytes);
/// body deflated as one zlib stream.
QByteArray Compressed(const QByteArray& body);
/// A frame of ID3v2.major (3 or 4) with its format flags byte.
QByteArray Frame(int major, const char* id, const QByteArray& body, char format = 0);
/// A TIT2 frame in UTF-8.
QByteArray Title(int major, const QString& title);
/// A compressed frame: the inflated size first (synchsafe in 2.4, where it is the data length
/// indicator), then the zlib stream.
QByteArray CompressedFrame(int major, const char* id, const QByteArray& zlib, uint32_t inflated);
/// A tag of the frames and zero padding.
QByteArray Tag(int major, const QByteArray& frames, int padding = 64);
/// ID3v2.3 "Still here" and a TXXX frame that inflates to 1 GiB, from 1 MB.
QByteArray BombTag();

}  // namespace test
