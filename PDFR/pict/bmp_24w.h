// Uncompressed 24-bit Windows bitmap output for page pictures.
//
// A page picture arrives as three colour planes (red, green, blue), each
// width x height bytes, one byte per pixel, rows one after the other
// without padding. flip_rows turns a plane upside down so that the bottom
// row comes first, the order in which a bitmap with a positive height
// stores its rows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Writes the planes as a 24-bit bitmap to file_name (created or truncated).
// The height is stored as given; its absolute value is the number of rows.
// Returns true on failure: the file could not be opened, written or closed,
// or the picture does not fit the format; the failure is also reported on
// the error stream.
bool bmp_24_write(const std::string& file_name, int width, int height,
                  const unsigned char* red, const unsigned char* green,
                  const unsigned char* blue);

// The same file from packed RGB rows, top row first, stride bytes apart
// (a rendered page as the raster device holds it): the rows are stored
// bottom row first, as bmp_24_write stores planes that flip_rows turned
// upside down, without copying the picture into planes first.
bool bmp_24_write_rgb(const std::string& file_name, int width, int height,
                      const unsigned char* rgb, std::size_t stride);

// The same into an open stream (a file its owner created), which stays
// open, flushed. A failure is not reported on the error stream: its cause
// goes to reason (the system's text for a failed write, or why the format
// cannot hold the picture), for the owner to report with the file's name.
bool bmp_24_write_rgb(std::FILE* file, int width, int height, const unsigned char* rgb, std::size_t stride,
                      std::string& reason);

// Reverses the order of the rows of a width x height plane in place; the
// middle row of an odd height stays where it is.
void flip_rows(int width, int height, unsigned char* plane);
