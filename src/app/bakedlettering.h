#pragma once

// The table of lettering pictures, written at build time by
// ondavel_letteringmaker.

struct BakedLetteringPicture
{
    int kind;          // Artwork::Lettering
    const char *word;  // UTF-8
    int boxWidth;      // 0: made for a box of any width (a caption's)
    int boxHeight;
    int ratio;         // device pixels per logical pixel
    int x, y;          // device pixels from the box's top left
    int width, height; // device pixels
    const unsigned char *pixels; // qCompress'd premultiplied ARGB32 rows
    int size;
};

extern const BakedLetteringPicture kBakedLettering[];
extern const int kBakedLetteringCount;
