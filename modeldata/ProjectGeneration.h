#pragma once
// Counts the projects begun (opened, or closed to an empty one): what the pages keep for new
// elements (the current colour, texture sources) belongs to one project.
int ProjectGeneration();
