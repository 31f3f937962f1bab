// The pictures of the gallery's buttons and menu, drawn in code and
// written as PNG files into a folder of the simulated PC, where the
// controls load them by path as they would load a skin's.
#pragma once

#include <string>

// Writes every picture into hostFolder (the host path of windowsFolder);
// false when one could not be written.
bool WriteGalleryPictures(const std::string& hostFolder);
// Those of the slider, the combo box and the text box (written by the above).
bool WriteInputPictures(const std::string& hostFolder);

// The Windows path of a picture written there, by its file stem.
std::u16string GalleryPicture(const std::u16string& windowsFolder, const char* stem);
