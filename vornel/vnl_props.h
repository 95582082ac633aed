// The two property-set streams beside the Book stream, "\005SummaryInformation"
// and "\005DocumentSummaryInformation". Their contents are fixed: they
// describe a workbook of one worksheet made by Tessaly, whatever the
// workbook holds.
//
// A property set, little-endian:
//   header (48 bytes)   byte order 0xFFFE, format 0, system 0x00020105,
//                       class id 0, one section, its format id, offset 48
//   section             size u32, property count u32,
//                       {id u32, offset of the value in the section u32}...,
//                       values: type u32 then the data
#pragma once

#include "vnl_recs.h"

#include <memory>

inline constexpr char kSummaryStreamName[] = "\005SummaryInformation";
inline constexpr char kDocumentSummaryStreamName[] = "\005DocumentSummaryInformation";

// 4107 bytes: code page 1252, title, author "Tessaly", comments, last saved
// by "Tessaly", application "Microsoft Excel", creation and save times of
// 1 November 2003, security 0.
buffer_chain make_summary_information();
// 4096 bytes: code page 1252, company "", scale and links flags 0, one
// part "Hoja1" under the heading "Hojas de c\xE1lculo".
buffer_chain make_document_summary_information();
