// Six translucent cubes tumbling in the middle of the scene.
#pragma once

void drawCube(double cx, double cy, double cz);
void drawCubeCluster();
