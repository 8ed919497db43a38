// The PDF operations of the conversions, with the system's failure texts:
// a watermark on every page, the colour-conversion script, encryption.
// Each call works on its own objects (nothing is kept between calls) and
// throws CWException: an input or watermark PDF that cannot be opened with
// the fail-now flag, everything else plain.
#pragma once

#include <QString>

#include <cstdint>

namespace pdftools {

// Writes `output`: every page of `input` with `watermark` on it (page 1 of a
// file whose name ends in ".pdf", any case; else an image), at `position`
// (0-4), over the content when `inFront`, on the whole page when `stretch`.
// A failure to read `input` names it `shownName` (the file's own name where
// `input` is its temporary copy; `input` itself when empty).
void insertWatermark(const QString& input, const QString& output, const QString& watermark, int position,
                     bool inFront, bool stretch, const QString& shownName = {});

// 0: nothing to convert; 1: colour spaces that count as convertible; 2: spot
// colours other than "All" and "None". With 2 and an `output` path, writes
// the document there with the "startrun" script that converts its colours
// to CMYK when Acrobat opens it.
int addColorConvertScript(const QString& input, const QString& output);

// Writes `input` encrypted to `output`: RC4 with a 128-bit key, the
// passwords in Windows-1252, the restriction mask `permissions`; `shownName`
// as for insertWatermark.
void encryptPDF(const QString& input, const QString& output, const QString& openPassword,
                const QString& ownerPassword, std::uint32_t permissions, const QString& shownName = {});

}  // namespace pdftools
