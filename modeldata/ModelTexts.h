#pragma once
// Texts the model operations show (messages, undo step names), by string id: the program's text
// (a language pack's) through the model services, else the German text given beside the id.
#include <string>

std::string ModelText(int id, const char* german);
// The same, formatted locale-free. A translated text that takes other arguments than the German one
// is not used: the German is.
std::string FormatModelText(int id, const char* german, ...) __attribute__((format(printf, 2, 3)));

// Our own ids for model texts the system shows without one (at 62400 and up).
namespace mtext {
enum : int {
    FaceCornersFull = 62400,  // no room left in the faces' corner pool
    ObjectsFull = 62401,      // no further object can be inserted
    ObjectNeedsPoint = 62402, // an object is inserted at the selected point
    RestoreFailed = 62403,    // the project could not be restored after a failed import
    TextureUnreadable = 62404,
    BitmapPathTooLong = 62405,
    ProjectUnreadable = 62406,
    // A short project file read as far as it goes, and the names of the parts it lacks.
    ProjectIncomplete = 62430,
    PartRudders = 62431,
    PartRounding = 62432,
    PartRotorsAndGear = 62433,
    PartObjects = 62434,
    PartTextures = 62435,
    PartMirrorMove = 62436,
    PartListOrder = 62437,
    HelpNotOpened = 62450,         // no program opened the manual: where it lies
    LanguageKeptForBitmap = 62471, // a language switch refused for a missing bitmap: what to do
    LastProjectMoved = 62472,      // the last project is not where it was at start: what to do
    ModelFileTooLarge = 62480,     // an export larger than a model file may be: its size and the most
    ModelFileRefused = 62481,      // a model file refused before it is read: its name and why
    TextureTooLarge = 62504,       // a texture file over the ceiling stops a save: which, how large
    // What a model may hold, told where data would pass it, and what a file could not keep.
    TexturesOverModel = 62540,      // an import whose textures the model cannot hold: how much, the most
    TextureEditOverModel = 62541,   // a texture edited outside that the model cannot hold: its size, the most
    ProjectTooLarge = 62542,        // a save larger than a project may be: its size and the most
    ExportTexturesShrunk = 62543,   // an export whose textures were written smaller to fit the model file
    EmbeddedTextureLeftOut = 62544, // an embedded texture that cannot be used: which, from which file
    ViewsLeftOut = 62545,           // views outside a drawing made smaller while the editor was closed
    MainTextureNoRoom = 62546,      // a face textured from a view when the model file has no texture left
    // Pictures a model file's reading kept smaller: the file, then per picture a line with its sizes and why.
    TexturesBroughtDown = 62547,
    BroughtDownLine = 62548,
    BroughtDownToLargest = 62549,     // why: larger than a texture can be
    BroughtDownForRoom = 62550,       // why: the room the model's textures leave
    TextureOfLine = 62551,            // an embedded picture, named by its line
    NamedOnLines = 62552,             // a picture the file names on more than one line: the name, the lines
    ColoursOverModel = 62560,         // an object whose colours the model cannot hold: how many, the most
    ProjectTextureUnreadable = 62561, // a project's textures that cannot be read: which, its project, why
    TextureFileUnreadable = 62562,    // the reason: the file cannot be read
    TextureNoPicture = 62563,         // the reason: the file holds no picture that can be read
    ColourValueOffScale = 62566,      // a colour whose value lies outside the file's colour scale: which, the most
    TextureNotMoved = 62590,          // a TEX file not renamed as unused textures were dropped: which, why
    FileNotWritten = 62610,           // a file that could not be written: which, the system's reason
};
}
