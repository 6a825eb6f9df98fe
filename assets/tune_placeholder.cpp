// Stands in for the embedded tune until the tune is built from its sources.
extern const unsigned char tuneFile[];
extern const unsigned int tuneFileSize;
const unsigned char tuneFile[1] = {0};
const unsigned int tuneFileSize = 0;
