#pragma once
// A task of the sample's compare/.
