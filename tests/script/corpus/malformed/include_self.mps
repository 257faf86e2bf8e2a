include include_self.mps
